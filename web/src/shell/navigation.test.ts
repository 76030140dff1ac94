import { describe, expect, it } from "vitest";
import { isAccountPath, isAdminPath, isEntryActive, NAV_ENTRIES } from "./navigation";

function activeAt(path: string): string[] {
  return NAV_ENTRIES.filter((e) => isEntryActive(e, path)).map((e) => e.path);
}

describe("navigation", () => {
  it.each([
    ["/account", ["/account"]],
    ["/account/", ["/account"]],
    ["/account/dashboard", ["/account/dashboard"]],
    ["/account/dashboard/2024", []],
    ["/account/debts", ["/account/debts"]],
    ["/account/recurring", ["/account/recurring"]],
    ["/account/integrations", ["/account/integrations"]],
    ["/account/settings", ["/account/settings"]],
    ["/account/settings/", ["/account/settings"]],
    ["/account/settings/categories", ["/account/settings"]],
    ["/account/settingsx", []],
    ["/account/admin", []],
    ["/", []],
  ])("at %s highlights %j", (path, expected) => {
    expect(activeAt(path)).toEqual(expected);
  });

  it("lists the six entries in their fixed order", () => {
    expect(NAV_ENTRIES.map((e) => e.labelKey)).toEqual([
      "expenses",
      "dashboard",
      "debts",
      "recurring",
      "integrations",
      "settings",
    ]);
  });

  it.each([
    ["/account/admin", true, true],
    ["/account/admin/transcription", true, true],
    ["/account/administer", false, true],
    ["/account", false, true],
    ["/accounts", false, false],
    ["/sign-in", false, false],
  ])("%s: admin %s, signed-in area %s", (path, isAdmin, isAccount) => {
    expect([isAdminPath(path), isAccountPath(path)]).toEqual([isAdmin, isAccount]);
  });
});
