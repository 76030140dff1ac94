// The editor's form: its defaults, when it may be saved and the rows it writes.
import type { Expense } from "../../backend/rows";
import { draftFromRow, expenseColumns, type ExpenseColumns, type ExpenseDraft } from "../../expense/draft";
import { firstCurrency } from "../../expense/currencies";
import { isPositiveAmount, type RateLookup } from "../../lib/money";

export type ExpenseForm = Omit<ExpenseDraft, "currency" | "date"> & {
  /** The picked currency; null until the user picks one, meaning the list's first. */
  currency: string | null;
  /** The date field; null until touched, meaning the local calendar day at the time shown. */
  date: string | null;
};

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
  return draftFromRow(expense);
}

/** The currency the form shows: the picked one, else the first offered, else USD. */
export function shownCurrency(form: ExpenseForm, offered: readonly string[]): string {
  return form.currency ?? firstCurrency(offered);
}

export function canSave(form: ExpenseForm): boolean {
  return isPositiveAmount(form.amount) && form.item.trim() !== "";
}

/** The editor writes the dollar value but leaves a row's `rate_to_usd` as it was. */
export type ExpenseFields = Omit<ExpenseColumns, "rate_to_usd">;

/** The columns both the insert and the update write, texts as typed, with the dollar value at today's rate. */
export function expenseFields(form: ExpenseForm, currency: string, date: string, rates: RateLookup): ExpenseFields {
  const { rate_to_usd: _unused, ...fields } = expenseColumns({ ...form, currency, date }, rates, { trim: false });
  return fields;
}
