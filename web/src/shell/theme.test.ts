import { describe, expect, it } from "vitest";
import { parseThemeChoice, resolveTheme } from "./theme";

describe("theme", () => {
  it.each([
    ["light", false, "light"],
    ["light", true, "light"],
    ["dark", false, "dark"],
    [null, true, "dark"],
    [null, false, "light"],
    ["system", true, "dark"],
    ["purple", false, "light"],
  ] as const)("stored %s with a dark system %s gives %s", (stored, prefersDark, theme) => {
    expect(resolveTheme(parseThemeChoice(stored), prefersDark)).toBe(theme);
  });
});
