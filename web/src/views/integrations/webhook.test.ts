import { describe, expect, it } from "vitest";
import { isAcceptedAddress } from "./webhook";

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
