import { describe, expect, it } from "vitest";
import { daySpan, presetRange, rangeOfDays, type Preset } from "../../lib/dates";
import { rateLookup, type MainCurrency } from "../../lib/money";
import { barLabel, deltaText, statistics, walletBudgets, type StatsExpense } from "./statistics";

// Saturday 14 March 2026 in the evening, local time.
const NOW = new Date(2026, 2, 14, 20, 30);
const USD: MainCurrency = { code: "USD", rate: 1 };
const NO_RATES = rateLookup([]);

interface Row extends StatsExpense {
  item: string;
}

function row(date: string, amount: number, fields: Partial<Row> = {}): Row {
  return {
    item: `${date} ${amount}`,
    date,
    amount,
    currency: "USD",
    amount_usd: amount,
    category_id: null,
    wallet_id: null,
    ...fields,
  };
}

const categories = [
  { id: "food", name: "Food", color_hex: "#ff9500" },
  { id: "transport", name: "Transport", color_hex: "#007aff" },
  { id: "health", name: "Health", color_hex: "" },
];

function statsOf(expenses: Row[], preset: Preset = "currentMonth", wallet = "all") {
  return statistics({
    expenses,
    categories,
    main: USD,
    rates: NO_RATES,
    range: presetRange(preset, NOW),
    wallet,
    locale: "en",
  });
}

describe("Stats figures", () => {
  it.each<[string, Preset, Row[], number, number]>([
    ["today compares with yesterday", "today", [row("2026-03-14", 30), row("2026-03-13", 20)], 30, 20],
    [
      "the month to the 14th compares with the 14 days before the 1st",
      "currentMonth",
      [row("2026-03-14", 10), row("2026-03-01", 5), row("2026-02-28", 7), row("2026-02-15", 3), row("2026-02-14", 100)],
      15,
      10,
    ],
    [
      "a day after a day without spending has no baseline",
      "today",
      [row("2026-03-14", 30), row("2026-03-12", 20)],
      30,
      0,
    ],
    ["a day after today is in no range", "currentMonth", [row("2026-03-15", 99), row("2026-03-02", 1)], 1, 0],
  ])("%s", (_, preset, expenses, total, previousTotal) => {
    const figures = statsOf(expenses, preset);
    expect(figures.total).toBe(total);
    expect(figures.previousTotal).toBe(previousTotal);
    expect(figures.delta).toBe(previousTotal > 0 ? ((total - previousTotal) / previousTotal) * 100 : null);
  });

  it("filters one wallet, in both the range and the period before, keeping the read order", () => {
    const expenses = [
      row("2026-03-10", 1, { wallet_id: "personal", item: "a" }),
      row("2026-03-10", 2, { wallet_id: "business", item: "b" }),
      row("2026-03-09", 4, { wallet_id: "personal", item: "c" }),
      row("2026-02-20", 8, { wallet_id: "personal" }),
      row("2026-02-20", 16, { wallet_id: "business" }),
    ];
    const personal = statsOf(expenses, "currentMonth", "personal");
    expect(personal.filtered.map((e) => e.item)).toEqual(["a", "c"]);
    expect([personal.total, personal.previousTotal]).toEqual([5, 8]);
    const all = statsOf(expenses);
    expect(all.filtered.map((e) => e.item)).toEqual(["a", "b", "c"]);
    expect([all.total, all.previousTotal]).toEqual([7, 24]);
  });

  it("counts a day with two expenses as one active day and averages over active days", () => {
    const figures = statsOf([row("2026-03-12", 10), row("2026-03-12", 5), row("2026-03-03", 15)]);
    expect(figures.activeDays).toBe(2);
    expect(figures.averagePerDay).toBe(15);
    expect(figures.trendData).toEqual([
      { day: "2026-03-03", label: "Mar 3", total: 15 },
      { day: "2026-03-12", label: "Mar 12", total: 15 },
    ]);
  });

  it("is all zero and without baseline or rows when nothing is in range", () => {
    const figures = statsOf([row("2026-01-03", 15)]);
    expect(figures).toMatchObject({
      filtered: [],
      total: 0,
      activeDays: 0,
      averagePerDay: 0,
      delta: null,
      categoryData: [],
      trendData: [],
    });
  });

  it("rounds a day's trend point half up to cents, from the unrounded sum", () => {
    const figures = statsOf([row("2026-03-05", 1.004), row("2026-03-05", 0.001), row("2026-03-06", 2.675)]);
    expect(figures.trendData.map((p) => p.total)).toEqual([1.01, 2.68]);
    expect(figures.total).toBeCloseTo(3.68, 10);
  });

  it("converts like the dashboard: an amount in the main currency without dollars counts as it stands", () => {
    const mad: MainCurrency = { code: "MAD", rate: 10 };
    const rates = rateLookup([
      { currency_code: "MAD", rate_to_usd: 10 },
      { currency_code: "EUR", rate_to_usd: 0.5 },
    ]);
    const figures = statistics({
      expenses: [
        row("2026-03-02", 100, { currency: "MAD", amount_usd: null }),
        row("2026-03-02", 4, { currency: "EUR", amount_usd: null }),
        row("2026-03-02", 3, { currency: "XAF", amount_usd: null }),
        row("2026-03-02", 7, { currency: "EUR", amount_usd: 2 }),
      ],
      categories,
      main: mad,
      rates,
      range: presetRange("currentMonth", NOW),
      wallet: "all",
      locale: "en",
    });
    expect(figures.total).toBe(100 + 80 + 3 + 20);
  });
});

describe("category rows", () => {
  it("orders by amount; equal amounts in the order first met, newest first; unknown keys grey and unnamed", () => {
    const figures = statsOf([
      row("2026-03-12", 10, { category_id: "transport" }),
      row("2026-03-11", 10, { category_id: null }),
      row("2026-03-10", 10, { category_id: "retired" }),
      row("2026-03-09", 10, { category_id: "food" }),
      row("2026-03-08", 30, { category_id: "health" }),
      row("2026-03-07", 10, { category_id: "food" }),
    ]);
    expect(figures.categoryData.map(({ key, name, color }) => [key, name, color])).toEqual([
      ["health", "Health", "#a1a1aa"],
      ["food", "Food", "#ff9500"],
      ["transport", "Transport", "#007aff"],
      ["_uncategorized", null, "#a1a1aa"],
      ["retired", null, "#a1a1aa"],
    ]);
    expect(figures.categoryData.map((c) => c.percentage)).toEqual([37.5, 25, 12.5, 12.5, 12.5]);
  });

  it("gives every row 0 per cent when the total is 0", () => {
    const figures = statsOf([row("2026-03-12", 0, { category_id: "food" })]);
    expect(figures.categoryData).toMatchObject([{ key: "food", amount: 0, percentage: 0 }]);
  });
});

describe("wallet budgets", () => {
  const wallets = [
    { id: "personal", name: "Personal", monthly_goal: 200 },
    { id: "business", name: "Business", monthly_goal: 0 },
    { id: "travel", name: "Travel", monthly_goal: null },
    { id: "savings", name: "Savings", monthly_goal: 50 },
  ];
  const monthToDate = daySpan(presetRange("currentMonth", NOW));

  it("sets each goal against the whole month to date, in wallet order, only for goals above 0", () => {
    const budgets = walletBudgets(
      [
        row("2026-03-15", 500, { wallet_id: "personal" }),
        row("2026-03-14", 150, { wallet_id: "personal" }),
        row("2026-03-01", 100, { wallet_id: "personal" }),
        row("2026-02-28", 500, { wallet_id: "personal" }),
        row("2026-03-03", 75, { wallet_id: "savings" }),
        row("2026-03-03", 900, { wallet_id: "business" }),
        row("2026-03-03", 900, { wallet_id: "disabled" }),
      ],
      wallets,
      monthToDate,
      USD,
      NO_RATES,
    );
    expect(budgets.map(({ wallet, spent, goal, percentage }) => [wallet.id, spent, goal, percentage])).toEqual([
      ["personal", 250, 200, 125],
      ["savings", 75, 50, 150],
    ]);
  });

  it("leaves the section out when no wallet has a goal", () => {
    expect(
      walletBudgets([row("2026-03-03", 1, { wallet_id: "business" })], wallets.slice(1, 3), monthToDate, USD, NO_RATES),
    ).toEqual([]);
  });
});

describe("texts", () => {
  it.each<[string, number, number, string | null]>([
    ["no change", 100, 100, "+0%"],
    ["a fall of 0.4 per cent", 99.6, 100, "0%"],
    ["a fall of 0.5 per cent rounds up to nothing", 99.5, 100, "0%"],
    ["a fall of 0.6 per cent", 99.4, 100, "-1%"],
    ["a rise of half a per cent rounds up", 100.5, 100, "+1%"],
    ["a rise", 150, 100, "+50%"],
    ["nothing spent now", 0, 80, "-100%"],
    ["no spending before", 50, 0, null],
  ])("%s", (_, total, previousTotal, text) => {
    const figures = statsOf([row("2026-03-14", total), row("2026-03-13", previousTotal)], "today");
    expect(deltaText(figures.delta, "en")).toBe(text);
  });

  it.each([
    ["Groceries", "Groceries"],
    ["Fourteen chars", "Fourteen chars"],
    ["Fifteen chars!!", "Fifteen chars!..."],
    // Counted in UTF-16 units, so an emoji takes two.
    ["🍕🍕🍕🍕🍕🍕🍕🍕", "🍕🍕🍕🍕🍕🍕🍕..."],
  ])("the bar label of %s is %s", (name, label) => {
    expect(barLabel(name)).toBe(label);
  });

  it("takes a chosen day pair as whole local days", () => {
    const range = rangeOfDays(new Date(2026, 2, 3, 15), new Date(2026, 2, 5, 1));
    const figures = statistics({
      expenses: [row("2026-03-06", 1), row("2026-03-05", 2), row("2026-03-03", 4), row("2026-03-02", 8)],
      categories,
      main: USD,
      rates: NO_RATES,
      range,
      wallet: "all",
      locale: "en",
    });
    expect([figures.total, figures.previousTotal]).toEqual([6, 8]);
  });
});
