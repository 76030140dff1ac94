import { describe, expect, it } from "vitest";
import { categoriesInExport, csvField, csvFileName, csvNumber, expensesCsv, type CsvExpense } from "./csv";

const HEADER = "Date,Item,Amount,Currency,Category,Wallet,Merchant,Note,Amount (USD)";

function expense(fields: Partial<CsvExpense> = {}): CsvExpense {
  return {
    date: "2024-03-09",
    item: "Taxi",
    amount: 35,
    currency: "MAD",
    category_id: null,
    wallet_id: null,
    merchant: null,
    note: null,
    amount_usd: 3.5,
    ...fields,
  };
}

describe("CSV fields", () => {
  it.each([
    ["plain text", "Taxi", "Taxi"],
    ["a comma", "Bread, milk", '"Bread, milk"'],
    ["a quote", 'The "good" one', '"The ""good"" one"'],
    ["a line feed", "line one\nline two", '"line one\nline two"'],
    ["a carriage return alone", "a\rb", "a\rb"],
    ["leading and trailing spaces", "  padded  ", "  padded  "],
    ["a quote alone", '"', '""""'],
    ["nothing", "", ""],
  ])("%s", (_, text, written) => {
    expect(csvField(text)).toBe(written);
  });

  it.each([
    [35, "35"],
    [12.5, "12.5"],
    [0.1 + 0.2, "0.30000000000000004"],
    ["40.10", "40.1"],
    [-3, "-3"],
    [1e-7, "0.0000001"],
    [null, ""],
  ])("the number %s is written %j", (value, written) => {
    expect(csvNumber(value)).toBe(written);
  });
});

describe("the expenses file", () => {
  const categories = [{ id: "food", name: "Food, drinks" }];
  const wallets = [{ id: "personal", name: "Personal" }];

  it("holds the header and one record, with no line feed at the end", () => {
    const text = expensesCsv(
      [expense({ category_id: "food", wallet_id: "personal", merchant: "Café", note: 'said "hi"' })],
      categories,
      wallets,
    );
    expect(text).toBe(`${HEADER}\n2024-03-09,Taxi,35,MAD,"Food, drinks",Personal,Café,"said ""hi""",3.5`);
    expect(text.split("\n")).toHaveLength(2);
  });

  it("writes only the header when there is nothing to export", () => {
    expect(expensesCsv([], categories, wallets)).toBe(HEADER);
  });

  it("leaves names empty for a disabled category or wallet and the dollar field empty without a value", () => {
    const text = expensesCsv(
      [
        expense({ category_id: "health", wallet_id: "old", amount_usd: null }),
        expense({ item: "Two\nlines", amount: 12.5, amount_usd: 0.1 + 0.2, date: "2024-03-08" }),
      ],
      categories,
      wallets,
    );
    expect(text).toBe(
      `${HEADER}\n2024-03-09,Taxi,35,MAD,,,,,\n2024-03-08,"Two\nlines",12.5,MAD,,,,,0.30000000000000004`,
    );
  });

  it("counts each category once, a disabled one too, and no category not at all", () => {
    const rows = [
      expense({ category_id: "food" }),
      expense({ category_id: "food" }),
      expense({ category_id: "health" }),
      expense({ category_id: null }),
    ];
    expect(categoriesInExport(rows)).toBe(2);
  });

  it.each([
    // Half past midnight in Paris on the 10th is still the 9th in UTC.
    ["2024-03-09T23:30:00Z", "quibra-expenses-2024-03-09.csv"],
    // Evening of the 9th in Los Angeles is already the 10th in UTC.
    ["2024-03-10T04:30:00Z", "quibra-expenses-2024-03-10.csv"],
  ])("is named by the UTC date at %s", (instant, name) => {
    expect(csvFileName(new Date(instant))).toBe(name);
  });
});
