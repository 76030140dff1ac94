// What the Home bench runs in each web engine: Home's summary over generated expenses.
import { daySpan, presetRange } from "../../web/src/lib/dates";
import { summarize, type HomeExpense } from "../../web/src/views/home/summary";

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
export function generate(count: number, today: Date): HomeExpense[] {
  const rows: HomeExpense[] = [];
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
    });
  }
  return rows;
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

/** Median and best milliseconds of `rounds` summaries, for the current month over all wallets. */
export function measure(
  count: number,
  rounds: number,
): { median: number; best: number } {
  const today = new Date(2026, 2, 14, 12);
  const expenses = generate(count, today);
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    summarize({
      expenses,
      categories,
      wallets,
      mainRate: 9.95,
      span: daySpan(presetRange("currentMonth", today)),
      monthToDate: daySpan(presetRange("currentMonth", today)),
      wallet: "all",
    });
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)]!, best: times[0]! };
}
