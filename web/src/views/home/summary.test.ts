import { describe, expect, it } from "vitest";
import { daySpan, HOME_PRESETS, presetRange } from "../../lib/dates";
import { cutLabel, firstShownDay, pageOf, skippedLabels, summarize, type HomeExpense } from "./summary";

let next = 0;
function expense(date: string, amount: number, rest: Partial<HomeExpense> = {}): HomeExpense {
  next += 1;
  return {
    id: `e${next}`,
    amount,
    currency: "USD",
    amount_usd: null,
    category_id: null,
    wallet_id: null,
    date,
    ...rest,
  };
}

const categories = [
  { id: "food", name: "Food", color_hex: "#34C759" },
  { id: "taxi", name: "Transport", color_hex: "" },
];
const wallets = [
  { id: "cash", name: "Cash", monthly_goal: 100 },
  { id: "card", name: "Card", monthly_goal: null },
  { id: "zero", name: "Zero", monthly_goal: 0 },
];
const march = { first: "2024-03-01", last: "2024-03-09" };

function run(expenses: HomeExpense[], wallet = "all", mainRate = 1) {
  return summarize({ expenses, categories, wallets, mainRate, span: march, monthToDate: march, wallet });
}

describe("Home's summary", () => {
  it("keeps the range and the wallet and the order of the read", () => {
    const rows = [
      expense("2024-03-10", 1, { wallet_id: "cash" }),
      expense("2024-03-09", 2, { wallet_id: "cash" }),
      expense("2024-03-09", 3, { wallet_id: "card" }),
      expense("2024-03-01", 4, { wallet_id: "cash" }),
      expense("2024-02-29", 5, { wallet_id: "cash" }),
    ];
    expect(run(rows).filtered.map((e) => e.amount)).toEqual([2, 3, 4]);
    expect(run(rows, "cash").filtered.map((e) => e.amount)).toEqual([2, 4]);
    expect(run(rows, "cash").total).toBe(6);
  });

  it.each([
    [
      "the larger sum wins",
      [expense("2024-03-09", 5, { category_id: "food" }), expense("2024-03-08", 6, { category_id: "taxi" })],
      ["taxi", "food"],
    ],
    [
      "on a tie the key met first (newest) wins",
      [expense("2024-03-09", 5, { category_id: "taxi" }), expense("2024-03-08", 5, { category_id: "food" })],
      ["taxi", "food"],
    ],
    [
      "a tie with the uncategorised group met first",
      [
        expense("2024-03-09", 5),
        expense("2024-03-08", 2, { category_id: "food" }),
        expense("2024-03-07", 3, { category_id: "food" }),
      ],
      ["_uncategorized", "food"],
    ],
  ])("top category: %s", (_, rows, keys) => {
    expect(run(rows).groups.map((g) => g.key)).toEqual(keys);
  });

  it("gives a disabled category its own grey group apart from the uncategorised one", () => {
    const { groups } = run([
      expense("2024-03-09", 5, { category_id: "gone" }),
      expense("2024-03-09", 4),
      expense("2024-03-09", 3, { category_id: "taxi" }),
    ]);
    expect(groups).toEqual([
      { key: "gone", name: null, color: "#a1a1aa", amount: 5, percentage: (5 / 12) * 100 },
      { key: "_uncategorized", name: null, color: "#a1a1aa", amount: 4, percentage: (4 / 12) * 100 },
      { key: "taxi", name: "Transport", color: "#a1a1aa", amount: 3, percentage: (3 / 12) * 100 },
    ]);
  });

  it("sums each day once, oldest first, in the main currency", () => {
    const { daily, total } = run(
      [expense("2024-03-09", 1, { amount_usd: 2 }), expense("2024-03-02", 3), expense("2024-03-09", 4)],
      "all",
      10,
    );
    expect(daily).toEqual([
      { day: "2024-03-02", total: 30 },
      { day: "2024-03-09", total: 60 },
    ]);
    expect(total).toBe(90);
  });

  it("measures goals over the month to date whatever the wallet tab", () => {
    const rows = [
      expense("2024-03-09", 60, { wallet_id: "cash" }),
      expense("2024-03-01", 40, { wallet_id: "cash" }),
      expense("2024-03-10", 500, { wallet_id: "cash" }),
      expense("2024-02-29", 500, { wallet_id: "cash" }),
    ];
    const { goals } = run(rows, "card");
    expect(goals.map((g) => [g.wallet.id, g.spent, g.percent])).toEqual([["cash", 100, 100]]);
  });
});

describe("the chart and table helpers", () => {
  it.each([
    ["Groceries", "Groceries"],
    ["123456789012", "123456789012"],
    ["1234567890123", "123456789012…"],
    ["مطاعم ومقاهي وحلويات", "مطاعم ومقاهي…"],
  ])("cuts %s to %s", (label, expected) => {
    expect(cutLabel(label)).toBe(expected);
  });

  it.each([
    [4, 0],
    [9, 0],
    [10, 1],
    [31, 5],
  ])("with %s points skips %s labels", (points, skipped) => {
    expect(skippedLabels(points)).toBe(skipped);
  });

  it.each([
    [1, 0, { page: 1, pages: 1, from: 0, to: 0 }],
    [1, 10, { page: 1, pages: 1, from: 0, to: 10 }],
    [2, 11, { page: 2, pages: 2, from: 10, to: 11 }],
    [3, 11, { page: 2, pages: 2, from: 10, to: 11 }],
  ])("page %s of %s rows", (requested, count, expected) => {
    expect(pageOf(requested, count)).toEqual(expected);
  });
});

describe("the first day Home reads", () => {
  it.each([
    { now: "2024-03-15", first: "2024-02-01" },
    // The last seven days reach into the previous month, which starts earlier still.
    { now: "2024-03-03", first: "2024-02-01" },
    { now: "2024-01-01", first: "2023-12-01" },
    { now: "2024-12-31", first: "2024-11-01" },
  ])("on $now is $first, and no preset starts before it", ({ now, first }) => {
    const noon = new Date(`${now}T12:00:00`);
    expect(firstShownDay(noon)).toBe(first);
    for (const preset of HOME_PRESETS) expect(daySpan(presetRange(preset, noon)).first >= first).toBe(true);
  });
});
