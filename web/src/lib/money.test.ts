import { describe, expect, it } from "vitest";
import {
  dashboardConversion,
  exportSummary,
  formatMoney,
  isPositiveAmount,
  listConversion,
  mainCurrency,
  plainAmount,
  plainDecimal,
  rateLookup,
  roundHalfUp,
  wholeNumber,
} from "./money";

const NBSP = "\u00a0";
const NNBSP = "\u202f";
const RLM = "\u200f";
const LRM = "\u200e";
const FSI = "\u2068";
const PDI = "\u2069";

const rates = rateLookup([
  { currency_code: "MAD", rate_to_usd: 10 },
  { currency_code: "EUR", rate_to_usd: 0.8 },
  { currency_code: "EUR", rate_to_usd: "0.9" },
  { currency_code: "ZZZ", rate_to_usd: 0 },
]);

describe("main currency and rates", () => {
  it.each([
    ["no settings row", null, { code: "USD", rate: 1 }],
    ["no list", { enabled_currencies: null }, { code: "USD", rate: 1 }],
    ["an empty list", { enabled_currencies: [] }, { code: "USD", rate: 1 }],
    ["the first code", { enabled_currencies: ["MAD", "EUR"] }, { code: "MAD", rate: 10 }],
    ["a later row of a code wins", { enabled_currencies: ["EUR"] }, { code: "EUR", rate: 0.9 }],
    ["a main currency without a rate", { enabled_currencies: ["GBP"] }, { code: "GBP", rate: 1 }],
  ])("%s", (_, settings, expected) => {
    expect(mainCurrency(settings, rates)).toEqual(expected);
  });
});

describe("conversion into the main currency", () => {
  const mad = { code: "MAD", rate: 10 };
  const expense = (amount: number | string, currency: string, amount_usd: number | string | null) => ({
    amount,
    currency,
    amount_usd,
  });

  it.each([
    ["the stored dollar value at the main rate", expense(100, "EUR", 110), 1100, 1100],
    ["a dollar value stored as text", expense(100, "EUR", "110.5"), 1105, 1105],
    ["a dollar value of 0 is a value", expense(100, "EUR", 0), 0, 0],
    // The documented split: 100 MAD without a dollar value is 1000 on Home, 100 on Stats.
    ["the main currency without a dollar value", expense(100, "MAD", null), 1000, 100],
    ["another currency by its rate", expense(9, "EUR", null), 90, 100],
    ["a currency whose rate is 0", expense(7, "ZZZ", null), 70, 7],
    ["a currency without a rate", expense(7, "GBP", null), 70, 7],
  ])("%s", (_, row, onHome, onStats) => {
    expect(listConversion(row, mad.rate)).toBeCloseTo(onHome, 9);
    expect(dashboardConversion(row, mad, rates)).toBeCloseTo(onStats, 9);
  });
});

describe("money texts", () => {
  it.each([
    ["en", "EUR", 2, 1234567.125, "€1,234,567.13"],
    ["en", "USD", 0, 2.5, "$3"],
    ["en", "USD", 0, -2.5, "-$3"],
    ["en", "USD", 2, 0.125, "$0.13"],
    ["en", "JPY", undefined, 1234.5, "¥1,235"],
    ["en", "KWD", undefined, 0.0005, `KWD${NBSP}0.001`],
    ["fr", "EUR", 2, 1234567.125, `1${NNBSP}234${NNBSP}567,13${NBSP}€`],
    ["fr", "USD", 0, 2.5, `3${NBSP}$US`],
    ["fr", "JPY", undefined, 1234.5, `1${NNBSP}235${NBSP}JPY`],
    ["fr", "MAD", 2, 0, `0,00${NBSP}MAD`],
    ["es", "EUR", 2, 1234567.125, `1.234.567,13${NBSP}€`],
    ["es", "USD", 0, 2.5, `3${NBSP}US$`],
    ["es", "KWD", undefined, 0.0005, `0,001${NBSP}KWD`],
    ["ar", "EUR", 2, 1234567.125, `${RLM}1,234,567.13${NBSP}${FSI}€${PDI}`],
    ["ar", "USD", 0, -2.5, `${RLM}${LRM}-3${NBSP}${FSI}US$${PDI}`],
    ["ar", "JPY", undefined, 1234.5, `${RLM}1,235${NBSP}${FSI}JP¥${PDI}`],
    ["ar", "KWD", undefined, 0.0005, `${RLM}0.001${NBSP}${FSI}د.ك.${PDI}${RLM}`],
  ])("%s %s with %s decimals: %s", (locale, code, decimals, value, expected) => {
    expect(formatMoney(value, code, locale, decimals)).toBe(expected);
  });

  it("still shows the figure of a stored code that is not a currency", () => {
    expect(formatMoney(12.5, "€€", "en", 2)).toBe("12.50 €€");
  });

  it.each([
    [0.125, "USD", "0.13 USD"],
    [-0.125, "USD", "-0.13 USD"],
    [1234567.5, "EUR", "1234567.50 EUR"],
    ["12.345", "MAD", "12.35 MAD"],
    [1e21, "USD", "1000000000000000000000.00 USD"],
  ])("plain form of %s %s", (value, code, expected) => {
    expect(plainAmount(value, code)).toBe(expected);
  });

  it.each([
    [2.5, "en", "3"],
    [-2.5, "en", "-2"],
    [1234567.49, "en", "1,234,567"],
    [1234567.5, "fr", `1${NNBSP}234${NNBSP}568`],
    [12345, "ar", "12,345"],
  ])("whole-number form of %s in %s", (value, locale, expected) => {
    expect(wholeNumber(value, locale)).toBe(expected);
  });

  it.each([
    [1234.567, "en", "MAD", "1,234.57 MAD"],
    [1234, "fr", "EUR", `1${NNBSP}234 EUR`],
    [0.125, "es", "USD", "0,13 USD"],
  ])("export summary of %s in %s", (total, locale, code, expected) => {
    expect(exportSummary(total, code, locale)).toBe(expected);
  });
});

describe("numbers for charts and fields", () => {
  it.each([
    [1.005, 2, 1.01],
    [2.675, 2, 2.68],
    [-1.005, 2, -1],
    [2.5, 0, 3],
    [1e-7, 2, 0],
    [123.456, 2, 123.46],
  ])("%s rounded half up to %s decimals is %s", (value, decimals, expected) => {
    expect(roundHalfUp(value, decimals)).toBe(expected);
  });

  it.each([
    [12.345, "12.345"],
    ["40", "40"],
    [1e-7, "0.0000001"],
    [1e21, "1000000000000000000000"],
    // Every digit kept, so the text still reads back as the same number.
    [1.2345678901234566e-7, "0.00000012345678901234566"],
    [-2.5e-7, "-0.00000025"],
    [1.5e22, "15000000000000000000000"],
  ])("%s as field text is %s", (value, expected) => {
    expect(plainDecimal(value)).toBe(expected);
  });
});

describe("amounts a form may save", () => {
  it.each([
    ["12.50", true],
    ["0.0001", true],
    ["999999999999.9999", true],
    ["0", false],
    ["-5", false],
    ["", false],
    ["abc", false],
    ["0.00001", false],
    ["1000000000000", false],
    ["1e300", false],
    ["9".repeat(400), false],
    ["Infinity", false],
  ])("%s: %s", (text, allowed) => {
    expect(isPositiveAmount(text)).toBe(allowed);
  });
});
