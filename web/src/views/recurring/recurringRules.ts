// The Recurring view's form: its defaults, when it may be saved and the columns it writes.
import type { RecurringExpense } from "../../backend/rows";
import { firstCurrency } from "../../expense/currencies";
import { amountValue, draftFromRow, type ExpenseDraft } from "../../expense/draft";
import { isPositiveAmount } from "../../lib/money";
import { dayOfMonth, monthAheadDay } from "../../lib/recurrence";

export const FREQUENCIES = [
  "weekly",
  "monthly",
  "quarterly",
  "yearly",
] as const satisfies readonly RecurringExpense["frequency"][];

/** An expense draft that repeats: its category and wallet are always set, its day is the next due one. */
export interface RecurringForm extends Omit<ExpenseDraft, "date"> {
  categoryId: string;
  walletId: string;
  frequency: string;
  nextDueDate: string;
}

interface Choices {
  currencies: readonly string[];
  categories: readonly { id: string }[];
  wallets: readonly { id: string }[];
}

/** A new entry's values, due one month after the local calendar day of `now`. */
export function newRecurringForm(choices: Choices, now: Date): RecurringForm {
  return {
    amount: "",
    currency: firstCurrency(choices.currencies),
    item: "",
    categoryId: choices.categories[0]?.id ?? "other",
    walletId: choices.wallets[0]?.id ?? "personal",
    merchant: "",
    note: "",
    frequency: "monthly",
    nextDueDate: monthAheadDay(now),
  };
}

export function formFromRecurring(row: RecurringExpense): RecurringForm {
  const { date: _unused, ...draft } = draftFromRow({ ...row, date: row.next_due_date });
  return {
    ...draft,
    categoryId: row.category_id,
    walletId: row.wallet_id,
    frequency: row.frequency,
    nextDueDate: row.next_due_date,
  };
}

export function canSaveRecurring(form: RecurringForm): boolean {
  return isPositiveAmount(form.amount) && form.item.trim() !== "" && dayOfMonth(form.nextDueDate) !== null;
}

export type RecurringFields = Pick<
  RecurringExpense,
  | "amount"
  | "currency"
  | "item"
  | "category_id"
  | "wallet_id"
  | "merchant"
  | "note"
  | "frequency"
  | "day_of_month"
  | "next_due_date"
>;

/** The columns add and edit write; only call with a form that may be saved. */
export function recurringFields(form: RecurringForm): RecurringFields {
  const merchant = form.merchant.trim();
  const note = form.note.trim();
  return {
    amount: amountValue(form.amount),
    currency: form.currency,
    item: form.item.trim(),
    category_id: form.categoryId,
    wallet_id: form.walletId,
    merchant: merchant === "" ? null : merchant,
    note: note === "" ? null : note,
    frequency: form.frequency as RecurringExpense["frequency"],
    day_of_month: dayOfMonth(form.nextDueDate) ?? 1,
    next_due_date: form.nextDueDate,
  };
}

/** The name of an enabled row, or its id when it is not among them. */
export function nameOrId(id: string, rows: readonly { id: string; name: string }[]): string {
  return rows.find((row) => row.id === id)?.name ?? id;
}
