import { describe, expect, it } from "vitest";
import { lazySearchTexts, searchExpenses, sortExpenses, type SearchableExpense } from "./expenseSearch";

const expense = (id: string, fields: Partial<SearchableExpense>): SearchableExpense & { id: string } => ({
  id,
  item: "",
  merchant: null,
  note: null,
  category_id: null,
  wallet_id: null,
  date: "2026-03-01",
  amount: 1,
  currency: "USD",
  amount_usd: null,
  ...fields,
});

const categories = new Map([["food", "Café & Restaurants"]]);
const wallets = new Map([["cash", "محفظة نقدية"]]);
const list = [
  expense("taxi", { item: "Taxi to airport", date: "2026-03-04", amount: 30, amount_usd: 30 }),
  expense("lunch", {
    item: "Lunch",
    merchant: "Crêperie",
    category_id: "food",
    date: "2026-03-03",
    amount: 100,
    currency: "MAD",
    amount_usd: 10,
  }),
  expense("bread", { item: "خُبْز", wallet_id: "cash", note: "weekly", date: "2026-03-02", amount: 5, amount_usd: 5 }),
  expense("apple", { item: "apple", category_id: "food", date: "2026-03-02", amount: 2, amount_usd: 2 }),
];
const texts = lazySearchTexts(list, categories, wallets)(0, list.length);
const ids = (found: readonly { id: string }[]) => found.map((e) => e.id);

describe("searchExpenses", () => {
  it.each([
    ["", ["taxi", "lunch", "bread", "apple"]],
    ["TAXI", ["taxi"]],
    ["creperie", ["lunch"]],
    ["cafe", ["lunch", "apple"]],
    ["restaurants apple", ["apple"]],
    ["خبز", ["bread"]],
    ["نقدية", ["bread"]],
    ["WEEK", ["bread"]],
    ["nothing like this", []],
  ])("%j finds %j", (query, expected) => {
    expect(ids(searchExpenses(list, texts, query))).toEqual(expected);
  });
});

describe("lazySearchTexts", () => {
  it("gives runs scanned in turn, overlapping, the texts one run over the whole list gives", () => {
    const textsIn = lazySearchTexts(list, categories, wallets);
    expect(textsIn(1, 3)).toEqual(texts.slice(1, 3));
    expect(textsIn(0, 4)).toEqual(texts);
    expect(textsIn(2, 2)).toEqual([]);
  });
});

describe("sortExpenses", () => {
  const context = { mainRate: 1, categoryNames: categories, locale: "en" };
  it.each([
    [{ key: "date", descending: true }, ["taxi", "lunch", "bread", "apple"]],
    // Equal days keep the order of the read.
    [{ key: "date", descending: false }, ["bread", "apple", "lunch", "taxi"]],
    // By the value in the main currency: 100 MAD stored as 10 USD is below 30 USD.
    [{ key: "amount", descending: true }, ["taxi", "lunch", "bread", "apple"]],
    [{ key: "amount", descending: false }, ["apple", "bread", "lunch", "taxi"]],
    [{ key: "item", descending: false }, ["apple", "lunch", "taxi", "bread"]],
    [{ key: "category", descending: false }, ["taxi", "bread", "lunch", "apple"]],
  ] as const)("%j gives %j", (order, expected) => {
    expect(ids(sortExpenses(list, order, context))).toEqual(expected);
  });
});
