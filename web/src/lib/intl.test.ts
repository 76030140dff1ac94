import { describe, expect, it } from "vitest";
import { dayMonthDay, formatDay, monthDayYear } from "./dates";
import { formatNumber, formatPercent } from "./intl";
import { formatMoney, tooltipNumber, wholeNumber } from "./money";

// What a reader sees: no marks of direction, and any fixed space as a space (ICU versions differ).
const visible = (text: string) => text.replace(/[\u200e\u200f\u061c]/g, "").replace(/[\u00a0\u202f]/g, " ");
const ARABIC_INDIC = /[\u0660-\u0669\u06f0-\u06f9]/;

describe("one numbering system per page", () => {
  it.each([
    ["a total", formatMoney(12345.5, "MAD", "ar", 2)],
    ["a whole figure", wholeNumber(98765, "ar")],
    ["a tooltip", tooltipNumber(1234.567, "ar")],
    ["a count", formatNumber(1234, "ar")],
    ["a share", formatPercent(42, "ar")],
    ["a day", formatDay("2027-01-04", "ar")],
    ["a month and day", dayMonthDay("2027-01-04", "ar")],
    ["a range's end", monthDayYear(new Date(2027, 0, 4), "ar")],
  ])("Arabic writes %s in Latin digits", (_, text) => {
    expect(text).not.toMatch(ARABIC_INDIC);
    expect(text).toMatch(/[0-9]/);
  });
});

describe("dates in the page's language", () => {
  it.each([
    ["en", "Jan 4"],
    ["fr", "4 janv."],
    ["es", "4 ene"],
    ["ar", "4 يناير"],
  ])("%s writes the 4th of January as %s", (locale, text) => {
    expect(visible(dayMonthDay("2027-01-04", locale))).toBe(text);
  });

  it("shows a malformed stored day as it is", () => {
    expect(dayMonthDay("2027-02-30", "fr")).toBe("2027-02-30");
  });
});

describe("percentages", () => {
  it.each<[number, string, boolean, string]>([
    [41.5, "en", false, "42%"],
    [0.4, "en", true, "+0%"],
    [-0.4, "en", false, "0%"],
    [0, "en", true, "+0%"],
    [-0.6, "en", true, "-1%"],
    [12, "fr", true, "+12 %"],
    [12, "ar", true, "+12%"],
  ])("%d in %s (signed: %s) is %s", (percent, locale, signed, text) => {
    expect(visible(formatPercent(percent, locale, signed))).toBe(text);
  });
});
