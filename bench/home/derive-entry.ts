// What the bench runs in each web engine: Home's summary, the Stats figures and the expenses
// file over generated expenses.
import type { DashboardExpense } from "../../web/src/backend/queries";
import { expensesCsv } from "../../web/src/lib/csv";
import { daySpan, presetRange } from "../../web/src/lib/dates";
import { rateLookup } from "../../web/src/lib/money";
import { summarize } from "../../web/src/views/home/summary";
import { statistics, walletBudgets } from "../../web/src/views/stats/statistics";

const CATEGORIES = [
  "food",
  "groceries",
  "transport",
  "housing",
  "shopping",
  "health",
  "entertainment",
  "other",
];
const CURRENCIES = ["MAD", "MAD", "EUR", "USD", "GBP"];

function pad(n: number) {
  return String(n).padStart(2, "0");
}

/** `count` expenses over five years up to `today`, newest first, as the read returns them. */
export function generate(count: number, today: Date): DashboardExpense[] {
  const rows: DashboardExpense[] = [];
  for (let i = 0; i < count; i++) {
    const day = new Date(
      today.getFullYear(),
      today.getMonth(),
      today.getDate() - Math.floor((i * 1826) / count),
    );
    rows.push({
      id: `e${i}`,
      amount: 5 + ((i * 7919) % 49500) / 100,
      currency: CURRENCIES[i % CURRENCIES.length]!,
      amount_usd: i % 7 === 0 ? null : 1 + ((i * 31) % 500),
      category_id: i % 11 === 0 ? null : CATEGORIES[i % CATEGORIES.length]!,
      wallet_id: i % 3 === 0 ? "business" : "personal",
      date: `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`,
      item: i % 13 === 0 ? `Lunch, "the usual" ${i}` : `Item ${i}`,
      merchant: i % 2 === 0 ? null : `Shop ${i % 97}`,
      note: i % 17 === 0 ? "two lines\nof note" : null,
    });
  }
  // As the read hands them over: parsed from JSON, every text a flat string.
  return JSON.parse(JSON.stringify(rows)) as DashboardExpense[];
}

const categories = CATEGORIES.map((id, n) => ({
  id,
  name: id,
  color_hex: `#00${n}0${n}0`,
}));
const wallets = [
  { id: "personal", name: "Personal", monthly_goal: 4000 },
  { id: "business", name: "Business", monthly_goal: null },
];

function timed(rounds: number, run: () => void): { median: number; best: number } {
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)]!, best: times[0]! };
}

const TODAY = new Date(2026, 2, 14, 12);

function summarizeMonth(expenses: DashboardExpense[]) {
  const month = daySpan(presetRange("currentMonth", TODAY));
  summarize({
    expenses,
    categories,
    wallets,
    mainRate: 9.95,
    span: month,
    monthToDate: month,
    wallet: "all",
  });
}

/** Median and best milliseconds of `rounds` summaries, for the current month over all wallets. */
export function measure(count: number, rounds: number) {
  const expenses = generate(count, TODAY);
  return timed(rounds, () => summarizeMonth(expenses));
}

/** The first summary of a freshly loaded list, which also checks the list's order once. */
export function measureAfterLoad(count: number, rounds: number) {
  const lists = Array.from({ length: rounds }, () => generate(count, TODAY));
  let round = 0;
  return timed(rounds, () => summarizeMonth(lists[round++]!));
}

const rates = rateLookup([
  { currency_code: "MAD", rate_to_usd: 9.95 },
  { currency_code: "EUR", rate_to_usd: 0.92 },
  { currency_code: "GBP", rate_to_usd: 0.79 },
]);
const main = { code: "MAD", rate: 9.95 };

/** The Stats figures and budgets for the last trimester, as a range change recomputes them. */
export function measureStats(count: number, rounds: number) {
  const expenses = generate(count, TODAY);
  const month = daySpan(presetRange("currentMonth", TODAY));
  return timed(rounds, () => {
    statistics({
      expenses,
      categories,
      main,
      rates,
      range: presetRange("lastTrimester", TODAY),
      wallet: "all",
    });
    walletBudgets(expenses, wallets, month, main, rates);
  });
}

/** The file's text for every generated expense. */
export function measureCsv(count: number, rounds: number) {
  const expenses = generate(count, TODAY);
  return timed(rounds, () => expensesCsv(expenses, categories, wallets));
}
