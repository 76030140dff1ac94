import { describe, expect, it } from "vitest";
import { UNCATEGORIZED } from "../lib/categories";
import { rateLookup } from "../lib/money";
import { CategoryTally, categoryBars } from "./categories";
import { enabledCurrencies, firstCurrency } from "./currencies";
import { draftFromRow, expenseColumns, usdAtSave, type ExpenseDraft } from "./draft";

const rates = rateLookup([
  { currency_code: "MAD", rate_to_usd: 10 },
  { currency_code: "EUR", rate_to_usd: 0.8 },
  { currency_code: "EUR", rate_to_usd: "0.9" },
  { currency_code: "ZZZ", rate_to_usd: 0 },
]);

const DRAFT: ExpenseDraft = {
  amount: " 45 ",
  currency: "MAD",
  item: "  Taxi ",
  categoryId: "",
  walletId: "cash",
  merchant: "   ",
  note: " late ",
  date: "2026-03-16",
};

describe("the row of a draft", () => {
  it.each([
    ["a known rate", 100, "MAD", { amount_usd: 10, rate_to_usd: 10 }],
    ["the later row of a code", 9, "EUR", { amount_usd: 10, rate_to_usd: 0.9 }],
    ["a rate of 0", 5, "ZZZ", { amount_usd: null, rate_to_usd: null }],
    ["no rate row", 5, "GBP", { amount_usd: null, rate_to_usd: null }],
  ])("converts at save with %s, the rate beside its dollar value", (_, amount, code, expected) => {
    expect(usdAtSave(amount, code, rates)).toEqual(expected);
  });

  it("trims for the voice review and keeps the texts as typed for the editor; empty is null in both", () => {
    expect(expenseColumns(DRAFT, rates, { trim: true })).toEqual({
      amount: 45,
      currency: "MAD",
      item: "Taxi",
      category_id: null,
      wallet_id: "cash",
      merchant: null,
      note: "late",
      date: "2026-03-16",
      amount_usd: 4.5,
      rate_to_usd: 10,
    });
    expect(expenseColumns(DRAFT, rates, { trim: false })).toMatchObject({
      item: "  Taxi ",
      merchant: "   ",
      note: " late ",
      category_id: null,
    });
  });

  it("reads a stored row back into the draft it came from", () => {
    const row = { ...expenseColumns({ ...DRAFT, amount: "0.0000001" }, rates, { trim: true }) };
    expect(draftFromRow(row)).toEqual({
      amount: "0.0000001",
      currency: "MAD",
      item: "Taxi",
      categoryId: null,
      walletId: "cash",
      merchant: "",
      note: "late",
      date: "2026-03-16",
    });
  });
});

describe("the offered currencies", () => {
  it.each([
    ["no settings row", null, false, ["USD", "EUR", "MAD"]],
    ["no stored list", { enabled_currencies: null }, false, ["USD", "EUR", "MAD"]],
    ["an empty list in a form", { enabled_currencies: [] }, false, []],
    ["an empty list in the voice panel", { enabled_currencies: [] }, true, ["USD", "EUR", "MAD"]],
    ["a stored list, in its order", { enabled_currencies: ["JPY", "USD"] }, true, ["JPY", "USD"]],
  ])("%s", (_, settings, emptyMeansFallback, expected) => {
    expect(enabledCurrencies(settings, emptyMeansFallback)).toEqual(expected);
  });

  it("starts a new entry in the list's first code, USD for an empty list", () => {
    expect(firstCurrency(["MAD", "EUR"])).toBe("MAD");
    expect(firstCurrency([])).toBe("USD");
  });
});

describe("spending by category", () => {
  const categories = [
    { id: "food", name: "Food", color_hex: "#f00" },
    { id: "fun", name: "Fun", color_hex: "" },
  ];

  it("sums per category, largest first, ties in the order first met, unknown ids without a name", () => {
    const tally = new CategoryTally();
    const spent: [string | null, number][] = [
      ["fun", 5],
      [null, 10],
      ["food", 10],
      ["gone", 1],
      ["fun", 5],
    ];
    for (const [id, value] of spent) tally.add(id, value);
    const rows = tally.rows(categories, 31);
    expect(rows.map((r) => [r.key, r.name, r.amount])).toEqual([
      ["fun", "Fun", 10],
      [UNCATEGORIZED, null, 10],
      ["food", "Food", 10],
      ["gone", null, 1],
    ]);
    expect(rows[0]!.percentage).toBeCloseTo((10 / 31) * 100, 9);
    expect(rows[0]!.color).toBe("#a1a1aa");
    expect(categoryBars(rows, "Uncategorized").map((bar) => bar.label)).toEqual([
      "Fun",
      "Uncategorized",
      "Food",
      "Uncategorized",
    ]);
  });

  it("gives shares of 0 for a total of 0", () => {
    const tally = new CategoryTally();
    tally.add("food", 0);
    expect(tally.rows(categories, 0)[0]!.percentage).toBe(0);
  });
});
