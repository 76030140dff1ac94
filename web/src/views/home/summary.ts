// Everything Home shows about the loaded expenses, worked out in one pass over the days shown.
import type { Category, Expense, Wallet } from "../../backend/rows";
import { daySpan, HOME_PRESETS, presetRange, type Day, type DaySpan } from "../../lib/dates";
import { newestFirst, spanRun } from "../../lib/daySlices";
import { CategoryTally, type CategorySpending } from "../../expense/categories";
import { listConversion } from "../../lib/money";

export const PAGE_SIZE = 10;

export type HomeExpense = Pick<
  Expense,
  "id" | "amount" | "currency" | "amount_usd" | "category_id" | "wallet_id" | "date"
>;

export interface DailyTotal {
  day: Day;
  total: number;
}

export interface GoalProgress {
  wallet: Pick<Wallet, "id" | "name" | "monthly_goal">;
  goal: number;
  spent: number;
  percent: number;
}

export interface HomeSummary<E extends HomeExpense> {
  filtered: E[];
  total: number;
  /** Largest first; equal amounts in the order first met (newest first). */
  groups: CategorySpending[];
  /** Days with expenses, oldest first; unrounded. */
  daily: DailyTotal[];
  goals: GoalProgress[];
}

export interface SummaryInput<E extends HomeExpense> {
  expenses: readonly E[];
  categories: readonly Pick<Category, "id" | "name" | "color_hex">[];
  wallets: readonly Pick<Wallet, "id" | "name" | "monthly_goal">[];
  mainRate: number;
  /** The selected preset's days. */
  span: DaySpan;
  /** The 1st of the current month to today, for the goals. */
  monthToDate: DaySpan;
  /** "all" or a wallet id. */
  wallet: string;
}

export function summarize<E extends HomeExpense>(input: SummaryInput<E>): HomeSummary<E> {
  const { expenses, categories, mainRate, span, monthToDate, wallet } = input;
  const isAllWallets = wallet === "all";
  const goalWallets = input.wallets.filter((w) => w.monthly_goal !== null && Number(w.monthly_goal) > 0);
  const goalSpent = new Map<string, number>(goalWallets.map((w) => [w.id, 0]));
  const tally = new CategoryTally();
  const byDay = new Map<Day, number>();
  const filtered: E[] = [];
  let total = 0;

  // Only the runs of days the preset and the goals cover are visited.
  const rows = newestFirst(expenses);
  if (goalSpent.size > 0) {
    const month = spanRun(rows, monthToDate);
    for (let i = month.from; i < month.to; i++) {
      const expense = rows[i]!;
      if (expense.wallet_id === null || !goalSpent.has(expense.wallet_id)) continue;
      goalSpent.set(expense.wallet_id, goalSpent.get(expense.wallet_id)! + listConversion(expense, mainRate));
    }
  }
  const run = spanRun(rows, span);
  for (let i = run.from; i < run.to; i++) {
    const expense = rows[i]!;
    if (!isAllWallets && expense.wallet_id !== wallet) continue;
    const value = listConversion(expense, mainRate);
    filtered.push(expense);
    total += value;
    tally.add(expense.category_id, value);
    byDay.set(expense.date, (byDay.get(expense.date) ?? 0) + value);
  }

  const groups = tally.rows(categories, total);

  const daily = [...byDay]
    .map(([day, dayTotal]) => ({ day, total: dayTotal }))
    .sort((a, b) => (a.day < b.day ? -1 : a.day > b.day ? 1 : 0));

  const goals = goalWallets.map((w) => {
    const goal = Number(w.monthly_goal);
    const spent = goalSpent.get(w.id) ?? 0;
    return { wallet: w, goal, spent, percent: (spent / goal) * 100 };
  });

  return { filtered, total, groups, daily, goals };
}

/**
 * The first day Home can show at `now`: the earliest first day of its presets and of the month's
 * goals. Older expenses are in no preset, no goal and no search, so Home does not read them.
 */
export function firstShownDay(now: Date): Day {
  return HOME_PRESETS.map((preset) => daySpan(presetRange(preset, now)).first).reduce((a, b) => (b < a ? b : a));
}

/** How many labels the daily chart skips between two it shows. */
export function skippedLabels(points: number): number {
  return Math.max(0, Math.floor(points / 5) - 1);
}

/** A category label for the bar chart's axis: 12 UTF-16 units, then "…". */
export function cutLabel(label: string, length = 12): string {
  return label.length > length ? `${label.slice(0, length)}…` : label;
}

/** The page actually shown and its rows' bounds. */
export function pageOf(requested: number, count: number): { page: number; pages: number; from: number; to: number } {
  const pages = Math.max(1, Math.ceil(count / PAGE_SIZE));
  const page = Math.min(Math.max(1, requested), pages);
  const from = (page - 1) * PAGE_SIZE;
  return { page, pages, from, to: Math.min(count, from + PAGE_SIZE) };
}
