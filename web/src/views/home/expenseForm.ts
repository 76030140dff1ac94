// The editor's form: its defaults, when it may be saved and the rows it writes.
import type { Expense } from "../../backend/rows";
import { plainDecimal, usdValueAtSave, type RateLookup } from "../../lib/money";

export interface ExpenseForm {
  amount: string;
  /** The picked currency; null until the user picks one, meaning the list's first. */
  currency: string | null;
  item: string;
  categoryId: string | null;
  walletId: string | null;
  merchant: string;
  note: string;
  /** The date field; null until touched, meaning the local calendar day at the time shown. */
  date: string | null;
}

export const EMPTY_FORM: ExpenseForm = {
  amount: "",
  currency: null,
  item: "",
  categoryId: null,
  walletId: null,
  merchant: "",
  note: "",
  date: null,
};

/** After a saved add: everything back to its default except the currency just used. */
export function clearedForm(form: ExpenseForm): ExpenseForm {
  return { ...EMPTY_FORM, currency: form.currency };
}

export function formFromExpense(expense: Expense): ExpenseForm {
  return {
    amount: plainDecimal(expense.amount),
    currency: expense.currency,
    item: expense.item,
    categoryId: expense.category_id,
    walletId: expense.wallet_id,
    merchant: expense.merchant ?? "",
    note: expense.note ?? "",
    date: expense.date,
  };
}

/** The currency the form shows: the picked one, else the first offered, else USD. */
export function shownCurrency(form: ExpenseForm, offered: readonly string[]): string {
  return form.currency ?? offered[0] ?? "USD";
}

export function canSave(form: ExpenseForm): boolean {
  const amount = Number(form.amount);
  return form.amount.trim() !== "" && Number.isFinite(amount) && amount > 0 && form.item.trim() !== "";
}

export type ExpenseFields = Pick<
  Expense,
  "amount" | "currency" | "item" | "category_id" | "wallet_id" | "merchant" | "note" | "date" | "amount_usd"
>;

/** The columns both the insert and the update write, with the dollar value at today's rate. */
export function expenseFields(form: ExpenseForm, currency: string, date: string, rates: RateLookup): ExpenseFields {
  const amount = Number(form.amount);
  return {
    amount,
    currency,
    item: form.item,
    category_id: form.categoryId,
    wallet_id: form.walletId,
    merchant: form.merchant === "" ? null : form.merchant,
    note: form.note === "" ? null : form.note,
    date,
    amount_usd: usdValueAtSave(amount, currency, rates),
  };
}
