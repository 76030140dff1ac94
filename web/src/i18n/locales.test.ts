import { describe, expect, it } from "vitest";
import { direction, localeOf, localizePath, stripLocale, type Locale } from "./locales";

describe("localizePath", () => {
  it.each<[string, Locale, string]>([
    ["/account", "en", "/en/account"],
    ["/", "en", "/en"],
    ["/?x=1", "en", "/en?x=1"],
    ["/sign-in?error=auth_failed", "en", "/en/sign-in?error=auth_failed"],
    ["/account", "fr", "/fr/account"],
    ["/account", "ar", "/ar/account"],
    ["https://example.com/x", "fr", "https://example.com/x"],
    ["mailto:someone@example.com", "es", "mailto:someone@example.com"],
    ["//cdn.example.com/a", "fr", "//cdn.example.com/a"],
    ["relative/path", "fr", "relative/path"],
  ])("%s under %s is %s", (path, locale, expected) => {
    expect(localizePath(path, locale)).toBe(expected);
  });
});

describe("stripLocale", () => {
  it.each<[string, Locale, string]>([
    ["/es/support/", "es", "/support/"],
    ["/es", "es", "/"],
    ["/es/", "es", "/"],
    ["/fr/account/settings", "fr", "/account/settings"],
    // A segment that only starts like the prefix is not the prefix.
    ["/esx/support", "es", "/esx/support"],
  ])("%s without %s is %s", (pathname, locale, expected) => {
    expect(stripLocale(pathname, locale)).toBe(expected);
  });

  it("switching a view keeps its path under the other locale", () => {
    expect(localizePath(stripLocale("/es/support/", "es"), "fr")).toBe("/fr/support/");
  });
});

describe("locale of a page", () => {
  it.each([
    ["/ar/account", "ar"],
    ["/en", "en"],
    ["/auth/open-app/", undefined],
    ["/de/account", undefined],
  ])("%s is %s", (pathname, expected) => {
    expect(localeOf(pathname)).toBe(expected);
  });

  it("only Arabic runs right to left", () => {
    expect((["en", "fr", "es", "ar"] as Locale[]).map(direction)).toEqual(["ltr", "ltr", "ltr", "rtl"]);
  });
});
