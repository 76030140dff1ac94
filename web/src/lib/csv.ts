// The expenses file: comma-separated, one line feed between records and none after the last,
// fields quoted only where a comma, a quote or a line feed would break the record.
import { plainDecimal } from "./money";

export interface CsvExpense {
  date: string;
  item: string;
  amount: number | string;
  currency: string;
  category_id: string | null;
  wallet_id: string | null;
  merchant: string | null;
  note: string | null;
  amount_usd: number | string | null;
}

export const CSV_MEDIA_TYPE = "text/csv;charset=utf-8;";

/** The file's first record, always in English; the import knows Quibra's own files by it. */
export const EXPENSES_CSV_HEADER = [
  "Date",
  "Item",
  "Amount",
  "Currency",
  "Category",
  "Wallet",
  "Merchant",
  "Note",
  "Amount (USD)",
] as const;

const NEEDS_QUOTES = /[",\n]/;

/** A field as written: quoted, with its quotes doubled, only when it holds , " or a line feed. */
export function csvField(text: string): string {
  return NEEDS_QUOTES.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** The shortest decimal text that reads back as the same double; empty for none. */
export function csvNumber(value: number | string | null): string {
  return value === null ? "" : plainDecimal(value);
}

/** The file's text; names come from the enabled categories and wallets only. */
export function expensesCsv(
  expenses: readonly CsvExpense[],
  categories: readonly { id: string; name: string }[],
  wallets: readonly { id: string; name: string }[],
): string {
  const categoryNames = new Map(categories.map((c) => [c.id, c.name]));
  const walletNames = new Map(wallets.map((w) => [w.id, w.name]));
  const lines = [EXPENSES_CSV_HEADER.join(",")];
  for (const expense of expenses) {
    const category = expense.category_id === null ? "" : (categoryNames.get(expense.category_id) ?? "");
    const wallet = expense.wallet_id === null ? "" : (walletNames.get(expense.wallet_id) ?? "");
    lines.push(
      [
        csvField(expense.date),
        csvField(expense.item),
        csvNumber(expense.amount),
        csvField(expense.currency),
        csvField(category),
        csvField(wallet),
        csvField(expense.merchant ?? ""),
        csvField(expense.note ?? ""),
        csvNumber(expense.amount_usd),
      ].join(","),
    );
  }
  return lines.join("\n");
}

/** "quibra-expenses-2024-03-09.csv", by the date in UTC. */
export function csvFileName(now: Date): string {
  return `quibra-expenses-${now.toISOString().slice(0, 10)}.csv`;
}

/** The distinct categories the file's expenses carry, a disabled one included. */
export function categoriesInExport(expenses: readonly Pick<CsvExpense, "category_id">[]): number {
  const ids = new Set<string>();
  for (const expense of expenses) {
    if (expense.category_id) ids.add(expense.category_id);
  }
  return ids.size;
}
