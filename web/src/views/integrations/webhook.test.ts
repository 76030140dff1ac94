import { describe, expect, it } from "vitest";
import { isAcceptedAddress, isInsideAddress } from "./webhook";

describe("isAcceptedAddress", () => {
  it.each([
    ["https://hooks.example.com/quibra", true],
    ["https://127.0.0.1:8443/hook?token=a%20b", true],
    ["http://hooks.example.com/quibra", false],
    [" https://hooks.example.com/quibra", false],
    ["HTTPS://hooks.example.com/quibra", false],
    ["https://", false],
    ["https://exa mple.com", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(isAcceptedAddress(text)).toBe(expected);
  });
});

describe("isInsideAddress", () => {
  it.each([
    "https://127.0.0.1:8443/hook",
    "https://2130706433/hook",
    "https://127.1/hook",
    "https://0x7f.1/hook",
    "https://0177.0.0.1/hook",
    "https://localhost/hook",
    "https://LOCALHOST./hook",
    "https://api.localhost/hook",
    "https://[::1]/hook",
    "https://[0:0:0:0:0:0:0:1]/hook",
    "https://[::]/hook",
    "https://0.0.0.0/hook",
    "https://10.0.0.8/hook",
    "https://172.20.1.1/hook",
    "https://192.168.0.10/hook",
    "https://100.64.1.1/hook",
    "https://169.254.169.254/latest/meta-data/",
    "https://0xa9.0xfe.0xa9.0xfe/",
    "https://224.0.0.251/hook",
    "https://255.255.255.255/hook",
    "https://[fd00::1]/hook",
    "https://[fe80::1]/hook",
    "https://[ff02::1]/hook",
    "https://[::ffff:127.0.0.1]/hook",
    "https://[::ffff:10.1.1.1]/hook",
    "https://[::ffff:0:169.254.169.254]/hook",
    "https://[64:ff9b::127.0.0.1]/hook",
    "https://[2002:c0a8:1::1]/hook",
    "https://[2001:db8::1]/hook",
  ])("refuses %s", (text) => {
    expect(isAcceptedAddress(text)).toBe(true);
    expect(isInsideAddress(text)).toBe(true);
  });

  it.each([
    "https://hooks.example.com/quibra",
    "https://8.8.8.8/hook",
    "https://134744072/hook",
    "https://100.128.0.1/hook",
    "https://172.32.0.1/hook",
    "https://[2606:4700:4700::1111]/hook",
    "https://[::ffff:8.8.8.8]/hook",
    "https://localhost.example.com/hook",
    "https://127.0.0.1.example.com/hook",
  ])("lets %s through to the server's own check", (text) => {
    expect(isInsideAddress(text)).toBe(false);
  });
});
