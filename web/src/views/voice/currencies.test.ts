import { describe, expect, it } from "vitest";
import type { Currency, UserSettings } from "../../backend/rows";
import { defaultCurrency, offeredCurrencies } from "./currencies";

function row(code: string, extra: Partial<Currency> = {}): Currency {
  return {
    code,
    symbol: code[0]!,
    display_name: `${code} name`,
    spoken_forms: [code.toLowerCase() + "s"],
    is_popular: true,
    ...extra,
  };
}

function settings(enabled: string[] | null): UserSettings {
  return {
    user_id: "u1",
    enabled_currencies: enabled,
    dictionary_words: null,
    spoken_language_variant_id: null,
    transcription_language: null,
    correction_patterns: null,
    webhook_url: null,
  };
}

// Rows as Home hands them: ordered by code.
const ROWS = ["CAD", "EUR", "GBP", "MAD", "USD"].map((code) => row(code));

describe("offered currencies and the default one", () => {
  it.each([
    ["no settings row: the rows of EUR, MAD and USD, by code", null, ROWS, ["EUR", "MAD", "USD"], "EUR"],
    ["an empty enabled list counts as none", settings([]), ROWS, ["EUR", "MAD", "USD"], "EUR"],
    ["enabled MAD then EUR: row order wins", settings(["MAD", "EUR"]), ROWS, ["EUR", "MAD"], "EUR"],
    ["an enabled code without a row is left out", settings(["MAD", "XOF"]), ROWS, ["MAD"], "MAD"],
    [
      "no row matches: the enabled codes, in enabled order",
      settings(["MAD", "EUR"]),
      [row("USD")],
      ["MAD", "EUR"],
      "MAD",
    ],
    ["no rows and no settings", null, [], ["USD", "EUR", "MAD"], "USD"],
  ])("%s", (_, userSettings, rows, codes, fallback) => {
    const offered = offeredCurrencies(userSettings, rows);
    expect(offered.map((currency) => currency.code)).toEqual(codes);
    expect(defaultCurrency(offered)).toBe(fallback);
  });

  it("keeps the rows' records and stands in plain ones when no row matches", () => {
    expect(offeredCurrencies(settings(["EUR"]), [row("EUR", { spoken_forms: [] })])).toEqual([
      { code: "EUR", symbol: "E", display_name: "EUR name", spoken_forms: [], is_popular: true },
    ]);
    expect(offeredCurrencies(settings(["EUR"]), [row("EUR", { spoken_forms: null })])[0]!.spoken_forms).toEqual([
      "eur",
    ]);
    expect(offeredCurrencies(settings(["XOF"]), ROWS)).toEqual([
      { code: "XOF", symbol: "XOF", display_name: "XOF", spoken_forms: ["xof"], is_popular: false },
    ]);
  });

  it("has USD as the default when nothing is offered", () => {
    expect(defaultCurrency([])).toBe("USD");
  });
});
