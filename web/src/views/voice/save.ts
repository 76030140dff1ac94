// What saving the review writes: rows under identifiers derived from each item's id, so that
// saving again after any failure updates the rows already written instead of adding more.
import type { Debt, Expense, RecurringExpense } from "../../backend/rows";
import { dayOfMonth, nextDueDay } from "../../lib/recurrence";
import { amountValue, expenseColumns } from "../../expense/draft";
import { parseDay } from "../../lib/dates";
import type { RateLookup } from "../../lib/money";
import type { VoiceReviewItem } from "./types";

export type ExpenseRow = Required<Omit<Expense, "rate_to_usd">> & { rate_to_usd: number | null };
export type DebtRow = Omit<Debt, "settled_at">;
export type RecurringRow = RecurringExpense;

export interface SaveRows {
  expenses: ExpenseRow[];
  debts: DebtRow[];
  recurring: RecurringRow[];
}

export interface SaveContext {
  userId: string;
  transcript: string;
  /** ISO 8601 in UTC with milliseconds; one for every row of a save. */
  savedAt: string;
  rates: RateLookup;
}

export const debtRowId = (id: string) => `voice-debt-${id}`;
export const recurringRowId = (id: string) => `voice-recurring-${id}`;

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

/**
 * What stops the items being saved, checked before anything is sent: an amount not above 0 or
 * a blank description ("invalid"), else an expense or recurring item without a day ("noDate");
 * a debt stores no date. Null when all can be saved.
 */
export function reviewProblem(items: readonly VoiceReviewItem[]): "invalid" | "noDate" | null {
  if (!items.every((item) => amountValue(item.amount) > 0 && item.item.trim() !== "")) return "invalid";
  if (items.some((item) => !item.isDebt && parseDay(item.date) === null)) return "noDate";
  return null;
}

/** The ids of the rows a save writes, per table. */
export interface RowIds {
  expenses: readonly string[];
  debts: readonly string[];
  recurring: readonly string[];
}

export const NO_ROWS: RowIds = { expenses: [], debts: [], recurring: [] };

export function rowIds(rows: SaveRows): RowIds {
  return {
    expenses: rows.expenses.map((row) => row.id),
    debts: rows.debts.map((row) => row.id),
    recurring: rows.recurring.map((row) => row.id),
  };
}

type Table = keyof RowIds;

/** Every id of either set, per table. */
export function joinIds(a: RowIds, b: RowIds): RowIds {
  const join = (table: Table) => [...new Set([...a[table], ...b[table]])];
  return { expenses: join("expenses"), debts: join("debts"), recurring: join("recurring") };
}

/**
 * Rows an earlier, failed save may have written that this save no longer writes: items removed
 * or turned into another kind since. They are marked deleted, so that nothing is left behind.
 */
export function leftoverIds(written: RowIds, now: RowIds): RowIds {
  const left = (table: Table) => written[table].filter((id) => !now[table].includes(id));
  return { expenses: left("expenses"), debts: left("debts"), recurring: left("recurring") };
}

function expenseRow(item: VoiceReviewItem, context: SaveContext): ExpenseRow {
  return {
    id: item.id,
    user_id: context.userId,
    ...expenseColumns(item, context.rates, { trim: true }),
    raw_transcript: context.transcript,
    updated_at: context.savedAt,
    deleted_at: null,
  };
}

function debtRow(item: VoiceReviewItem, context: SaveContext): DebtRow {
  return {
    id: debtRowId(item.id),
    user_id: context.userId,
    amount: amountValue(item.amount),
    currency: item.currency,
    description: item.item.trim(),
    person: orNull(item.merchant),
    direction: item.debtDirection,
    due_date: orNull(item.debtDueDate),
    is_settled: false,
    updated_at: context.savedAt,
    deleted_at: null,
  };
}

function recurringRow(item: VoiceReviewItem, context: SaveContext): RecurringRow {
  return {
    id: recurringRowId(item.id),
    user_id: context.userId,
    amount: amountValue(item.amount),
    currency: item.currency,
    item: item.item.trim(),
    category_id: item.categoryId,
    wallet_id: item.walletId === "" ? "personal" : item.walletId,
    merchant: orNull(item.merchant),
    note: orNull(item.note),
    frequency: item.frequency as RecurringRow["frequency"],
    // The review's date field only ever holds a valid day, so both are set.
    day_of_month: dayOfMonth(item.date) ?? 1,
    next_due_date: nextDueDay(item.date, item.frequency) ?? item.date,
    is_active: true,
    updated_at: context.savedAt,
    deleted_at: null,
  };
}

/** The rows of a save, each table's in list order. */
export function saveRows(items: readonly VoiceReviewItem[], context: SaveContext): SaveRows {
  return {
    expenses: items.filter((item) => !item.isDebt).map((item) => expenseRow(item, context)),
    debts: items.filter((item) => item.isDebt).map((item) => debtRow(item, context)),
    recurring: items.filter((item) => item.isRecurring && !item.isDebt).map((item) => recurringRow(item, context)),
  };
}
