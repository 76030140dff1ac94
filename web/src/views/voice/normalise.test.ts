// Runs west of UTC (see vitest.config.ts): the fixed clock stands at 21:30 on 3 March local
// time, already 4 March in UTC.
import { describe, expect, it } from "vitest";
import { normaliseDetected, type NormaliseContext } from "./normalise";
import type { OfferedCurrency } from "./types";

const NOW = new Date("2025-03-04T05:30:00Z");
const LOCAL_TODAY = "2025-03-03";

function offered(...codes: string[]): OfferedCurrency[] {
  return codes.map((code) => ({ code, symbol: code, display_name: code, spoken_forms: [], is_popular: false }));
}

function context(overrides: Partial<NormaliseContext> = {}): NormaliseContext {
  let next = 0;
  return {
    categories: [{ id: "food" }, { id: "other" }, { id: "transport" }],
    wallets: [
      { id: "cash", name: "Cash" },
      { id: "personal", name: "Personal" },
      { id: "w-pw", name: "Personal Wallet" },
    ],
    offered: offered("EUR", "MAD", "USD"),
    locale: "en",
    now: NOW,
    newId: () => `id-${++next}`,
    ...overrides,
  };
}

function one(detected: Record<string, unknown>, overrides: Partial<NormaliseContext> = {}) {
  const items = normaliseDetected([{ amount: 10, item: "Taxi", ...detected }], context(overrides));
  expect(items).toHaveLength(1);
  return items[0]!;
}

describe("normalising detected items", () => {
  it("makes a complete review item from a complete detected one", () => {
    expect(
      normaliseDetected(
        [
          {
            amount: 35,
            currency: "mad",
            item: "  Taxi to work ",
            category: "transport",
            wallet: "cash",
            merchant: " Petit taxi ",
            note: " morning ",
            date: "2025-02-28",
            is_recurring: false,
            is_debt: false,
            frequency: "",
          },
        ],
        context(),
      ),
    ).toEqual([
      {
        id: "id-1",
        amount: "35",
        currency: "MAD",
        item: "Taxi to work",
        categoryId: "transport",
        walletId: "cash",
        merchant: "Petit taxi",
        note: "morning",
        date: "2025-02-28",
        isRecurring: false,
        frequency: "monthly",
        isDebt: false,
        debtDueDate: "",
        debtDirection: "unspecified",
      },
    ]);
  });

  it.each([
    ["a number in its shortest form", 12.5, "12.5"],
    ["numeric text as it came", "12.50", "12.50"],
    ["numeric text with spaces around", " 40 ", "40"],
    ["a fraction below one", 0.5, "0.5"],
  ])("keeps the amount: %s", (_, amount, expected) => {
    expect(one({ amount }).amount).toBe(expected);
  });

  it("drops items without a usable amount or description, keeping the order of the rest", () => {
    const items = normaliseDetected(
      [
        { amount: 0, item: "zero" },
        { amount: -5, item: "negative" },
        { item: "no amount" },
        { amount: "abc", item: "text" },
        { amount: "12,5", item: "comma" },
        { amount: "0.00", item: "zero text" },
        { amount: Number.NaN, item: "nan" },
        { amount: Number.POSITIVE_INFINITY, item: "infinite" },
        { amount: true, item: "boolean" },
        { amount: 5, item: "   " },
        { amount: 5 },
        { amount: 5, item: 7 },
        { amount: 7, item: "first kept" },
        null,
        "text",
        [3, "array"],
        { amount: "8", item: "second kept" },
      ],
      context(),
    );
    expect(items.map((item) => [item.item, item.amount])).toEqual([
      ["first kept", "7"],
      ["second kept", "8"],
    ]);
  });

  it.each([undefined, null, "oops", { amount: 5, item: "x" }])("finds nothing in expenses of %j", (expenses) => {
    expect(normaliseDetected(expenses, context())).toEqual([]);
  });

  it.each([
    ["an offered code in lower case", "eur", "EUR"],
    ["an offered code in mixed case", "Usd", "USD"],
    ["a code that is not offered", "GBP", "EUR"],
    ["no code", undefined, "EUR"],
    ["a code that is not text", 978, "EUR"],
  ])("takes the currency: %s", (_, currency, expected) => {
    expect(one({ currency }).currency).toBe(expected);
  });

  it("falls back to USD when nothing is offered", () => {
    expect(one({ currency: "EUR" }, { offered: [] }).currency).toBe("USD");
  });

  it.each([
    ["a handed id", "transport", undefined, "transport"],
    ["an unknown id: other", "pets", undefined, "other"],
    ["no category: other", undefined, undefined, "other"],
    ["no other handed: the first", "pets", [{ id: "food" }, { id: "rent" }], "food"],
    ["no category handed", "pets", [], "other"],
  ])("takes the category: %s", (_, category, categories, expected) => {
    expect(one({ category }, categories ? { categories } : {}).categoryId).toBe(expected);
  });

  const SAME_NAMES = [
    { id: "a", name: "Bank" },
    { id: "b", name: "BANK" },
    { id: "c", name: "Card" },
  ];

  it.each([
    ["a handed id", "cash", undefined, "cash"],
    ["an id with spaces around", " cash ", undefined, "cash"],
    ["a name in another case", "personal wallet", undefined, "w-pw"],
    ["a name shared by several: the last", "bank", SAME_NAMES, "b"],
    ["an unknown wallet: personal", "savings", undefined, "personal"],
    ["no wallet: personal", undefined, undefined, "personal"],
    ["no personal handed: the first", "savings", SAME_NAMES, "a"],
    ["no wallet handed", "savings", [], "personal"],
  ])("takes the wallet: %s", (_, wallet, wallets, expected) => {
    expect(one({ wallet }, wallets ? { wallets } : {}).walletId).toBe(expected);
  });

  it("matches wallet names by the UI locale's lower case", () => {
    const wallets = [{ id: "tr", name: "İŞ" }];
    expect(one({ wallet: "iş" }, { wallets, locale: "tr" }).walletId).toBe("tr");
  });

  it.each([
    ["a real day", "2024-02-29", "2024-02-29"],
    ["a month that does not exist", "2025-13-01", LOCAL_TODAY],
    ["a day the month lacks", "2025-02-29", LOCAL_TODAY],
    ["a word", "yesterday", LOCAL_TODAY],
    ["a day and a time", "2025-02-28T10:00:00Z", LOCAL_TODAY],
    ["no date", undefined, LOCAL_TODAY],
  ])("takes the date: %s", (_, date, expected) => {
    expect(one({ date }).date).toBe(expected);
  });

  it.each([
    ["a real day", "2025-04-30", "2025-04-30"],
    ["an invalid day", "2025-04-31", ""],
    ["none", undefined, ""],
  ])("takes the due date: %s", (_, due_date, expected) => {
    expect(one({ is_debt: true, due_date }).debtDueDate).toBe(expected);
  });

  it.each([
    ["owed by me", "owed_by_me", "owed_by_me"],
    ["owed to me", "owed_to_me", "owed_to_me"],
    ["not said", "unspecified", "unspecified"],
    ["an unknown way", "sideways", "unspecified"],
    ["not text", 1, "unspecified"],
    ["none", undefined, "unspecified"],
  ])("takes the debt's direction: %s", (_, direction, expected) => {
    expect(one({ is_debt: true, direction }).debtDirection).toBe(expected);
  });

  it.each([
    ["an expense", {}, false, false],
    ["a recurring payment", { is_recurring: true }, true, false],
    ["a debt", { is_debt: true }, false, true],
    ["debt and recurring: a debt", { is_debt: true, is_recurring: true }, false, true],
    ["flags given as text count as absent", { is_debt: "true", is_recurring: "yes" }, false, false],
  ])("takes the kind: %s", (_, flags, isRecurring, isDebt) => {
    const item = one(flags);
    expect([item.isRecurring, item.isDebt]).toEqual([isRecurring, isDebt]);
  });

  it.each([
    ["a known period", "weekly", "weekly"],
    ["an unexpected period stays as it came", "fortnightly", "fortnightly"],
    ["empty", "", "monthly"],
    ["absent", undefined, "monthly"],
  ])("takes the frequency: %s", (_, frequency, expected) => {
    expect(one({ is_recurring: true, frequency }).frequency).toBe(expected);
  });

  it("gives every item a new id", () => {
    const items = normaliseDetected(
      [
        { amount: 1, item: "a" },
        { amount: 2, item: "b" },
      ],
      context(),
    );
    expect(items.map((item) => item.id)).toEqual(["id-1", "id-2"]);
  });
});
