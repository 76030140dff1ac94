// What saving the review writes: rows under identifiers derived from each item's id, so that
// saving again after any failure updates the rows already written instead of adding more.
import type { Debt, Expense, RecurringExpense } from "../../backend/rows";
import { dayOfMonth, nextDueDay } from "../../lib/recurrence";
import { amountValue, expenseColumns } from "../../expense/draft";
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

/** Whether every item can be saved: an amount above 0 and a description. */
export function isSavable(items: readonly VoiceReviewItem[]): boolean {
  return items.every((item) => amountValue(item.amount) > 0 && item.item.trim() !== "");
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
    direction: "unspecified",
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
