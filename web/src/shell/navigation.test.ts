import { describe, expect, it } from "vitest";
import { matchRoute } from "../router/routes";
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

  it("every entry leads to a page the site has", () => {
    expect(NAV_ENTRIES.filter((entry) => !matchRoute(entry.path)).map((entry) => entry.path)).toEqual([]);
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
