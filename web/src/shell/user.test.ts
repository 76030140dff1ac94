import { describe, expect, it } from "vitest";
import { displayName, userInitial, type MenuUser } from "./user";

describe("user menu names", () => {
  it.each<[string, MenuUser, string, string]>([
    [
      "name first",
      { email: "sam@example.com", user_metadata: { name: "Sam Doe", full_name: "Samuel Doe" } },
      "Sam Doe",
      "S",
    ],
    ["full name next", { email: "sam@example.com", user_metadata: { full_name: "Samuel Doe" } }, "Samuel Doe", "S"],
    [
      "empty name skipped",
      { email: "sam@example.com", user_metadata: { name: "", full_name: "Samuel" } },
      "Samuel",
      "S",
    ],
    ["address before @", { email: "lower.case@example.com", user_metadata: {} }, "lower.case", "L"],
    ["no metadata at all", { email: "x@y.z" }, "x", "X"],
    ["non-text name ignored", { email: "amy@example.com", user_metadata: { name: 42 } }, "amy", "A"],
    ["no address", { user_metadata: { name: "Nadia" } }, "Nadia", "U"],
    ["nothing", {}, "", "U"],
    ["non-latin initial", { email: "ñandu@example.com" }, "ñandu", "Ñ"],
  ])("%s", (_, user, name, initial) => {
    expect(displayName(user)).toBe(name);
    expect(userInitial(user)).toBe(initial);
  });
});
