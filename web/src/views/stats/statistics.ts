// Every figure of the Stats view, worked out from the loaded data: one pass over the expenses for
// the range, the period before it and the categories, and one more for the wallet budgets.
import type { Category, Expense, Wallet } from "../../backend/rows";
import { CategoryTally, type CategorySpending } from "../../expense/categories";
import { dayMonthDay, daySpan, previousPeriod, type DateRange, type Day, type DaySpan } from "../../lib/dates";
import { formatPercent } from "../../lib/intl";
import { newestFirst, spanRun } from "../../lib/daySlices";
import { dashboardConversion, roundHalfUp, type MainCurrency, type RateLookup } from "../../lib/money";

export type StatsExpense = Pick<Expense, "amount" | "currency" | "amount_usd" | "category_id" | "wallet_id" | "date">;

export type CategoryRow = CategorySpending;

export interface TrendPoint {
  day: Day;
  /** "Mar 9" in English. */
  label: string;
  /** The day's sum, rounded half up to cents. */
  total: number;
}

export interface WalletBudget {
  wallet: Pick<Wallet, "id" | "name">;
  goal: number;
  spent: number;
  percentage: number;
}

export interface Statistics<E extends StatsExpense> {
  filtered: E[];
  total: number;
  activeDays: number;
  averagePerDay: number;
  previousTotal: number;
  /** Per cent against the period before; null without a baseline. */
  delta: number | null;
  categoryData: CategoryRow[];
  trendData: TrendPoint[];
}

export interface StatsInput<E extends StatsExpense> {
  /** Newest first, as read. */
  expenses: readonly E[];
  categories: readonly Pick<Category, "id" | "name" | "color_hex">[];
  main: MainCurrency;
  rates: RateLookup;
  range: DateRange;
  /** "all" or a wallet id. */
  wallet: string;
  /** The UI locale the trend's day labels are written in. */
  locale: string;
}

export function statistics<E extends StatsExpense>(input: StatsInput<E>): Statistics<E> {
  const { expenses, main, rates, wallet } = input;
  const isAllWallets = wallet === "all";
  const span = daySpan(input.range);
  const before = daySpan(previousPeriod(input.range));
  const filtered: E[] = [];
  const tally = new CategoryTally();
  const byDay = new Map<Day, number>();
  let total = 0;
  let previousTotal = 0;

  // The range and the period before it are two runs of the newest-first list; only they are visited.
  const rows = newestFirst(expenses);
  const inRange = spanRun(rows, span);
  const inBefore = spanRun(rows, before);
  for (const run of [inRange, inBefore]) {
    for (let i = run.from; i < run.to; i++) {
      const expense = rows[i]!;
      if (!isAllWallets && expense.wallet_id !== wallet) continue;
      const isInRange = run === inRange;
      const value = dashboardConversion(expense, main, rates);
      if (!isInRange) {
        previousTotal += value;
        continue;
      }
      filtered.push(expense);
      total += value;
      tally.add(expense.category_id, value);
      byDay.set(expense.date, (byDay.get(expense.date) ?? 0) + value);
    }
  }

  const categoryData = tally.rows(input.categories, total);

  const trendData = [...byDay.keys()].sort().map((day): TrendPoint => ({
    day,
    label: dayMonthDay(day, input.locale),
    total: roundHalfUp(byDay.get(day)!, 2),
  }));

  const activeDays = byDay.size;
  return {
    filtered,
    total,
    activeDays,
    averagePerDay: activeDays === 0 ? 0 : total / activeDays,
    previousTotal,
    delta: previousTotal > 0 ? ((total - previousTotal) / previousTotal) * 100 : null,
    categoryData,
    trendData,
  };
}

/**
 * The current month's spending of each enabled wallet with a goal, whatever range and wallet
 * are chosen. The goal is set against the whole month to date, not prorated.
 */
export function walletBudgets(
  expenses: readonly StatsExpense[],
  wallets: readonly Pick<Wallet, "id" | "name" | "monthly_goal">[],
  monthToDate: DaySpan,
  main: MainCurrency,
  rates: RateLookup,
): WalletBudget[] {
  const spent = new Map<string, number>();
  for (const wallet of wallets) {
    if (Number(wallet.monthly_goal) > 0) spent.set(wallet.id, 0);
  }
  if (spent.size === 0) return [];
  const rows = newestFirst(expenses);
  const month = spanRun(rows, monthToDate);
  for (let i = month.from; i < month.to; i++) {
    const expense = rows[i]!;
    const id = expense.wallet_id;
    if (id === null || !spent.has(id)) continue;
    spent.set(id, spent.get(id)! + dashboardConversion(expense, main, rates));
  }
  return wallets
    .filter((wallet) => spent.has(wallet.id))
    .map((wallet) => {
      const goal = Number(wallet.monthly_goal);
      const amount = spent.get(wallet.id)!;
      return {
        wallet,
        goal,
        spent: amount,
        percentage: (amount / goal) * 100,
      };
    });
}

/**
 * "+12%", "-3%", "0%" in the locale's form: half up to a whole number; a rise or no change
 * carries a plus, a fall that rounds to nothing no sign. Null without a baseline.
 */
export function deltaText(delta: number | null, locale: string): string | null {
  if (delta === null) return null;
  return formatPercent(delta, locale, delta >= 0);
}

const BAR_LABEL_LENGTH = 14;

/** A label for the top categories' axis: 14 UTF-16 units, then "...". */
export function barLabel(label: string): string {
  return label.length > BAR_LABEL_LENGTH ? `${label.slice(0, BAR_LABEL_LENGTH)}...` : label;
}

/** How many of the largest categories the bars show. */
export const TOP_CATEGORIES = 8;

/** How many of the newest expenses the recent list shows. */
export const RECENT_COUNT = 6;
