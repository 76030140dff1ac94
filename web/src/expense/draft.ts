// An expense as a form holds it, and the row it becomes. Every writer of `expenses` builds its
// columns here, so the dollar value and the rate are made in one place.
import type { Expense } from "../backend/rows";
import { plainDecimal, type RateLookup } from "../lib/money";

/** What a person edits: texts as typed, ids of the chosen category and wallet ("" or null for none). */
export interface ExpenseDraft {
  /** Decimal text with "." as separator. */
  amount: string;
  currency: string;
  item: string;
  categoryId: string | null;
  walletId: string | null;
  merchant: string;
  note: string;
  /** YYYY-MM-DD. */
  date: string;
}

export type ExpenseColumns = Pick<
  Expense,
  "amount" | "currency" | "item" | "category_id" | "wallet_id" | "merchant" | "note" | "date" | "amount_usd"
> & { rate_to_usd: number | null };

/** The amount a text stands for: a finite number, else 0 (an empty field counts as 0). */
export function amountValue(text: string): number {
  const trimmed = text.trim();
  const value = Number(trimmed);
  return trimmed !== "" && Number.isFinite(value) ? value : 0;
}

/** The rate an amount is converted at when saved, and its dollar value; both null without a usable rate. */
export function usdAtSave(
  amount: number,
  currency: string,
  rates: RateLookup,
): { amount_usd: number | null; rate_to_usd: number | null } {
  const rate = rates.get(currency);
  if (rate === undefined || rate === 0 || !Number.isFinite(rate)) return { amount_usd: null, rate_to_usd: null };
  return { amount_usd: amount / rate, rate_to_usd: rate };
}

/** Whether the draft's currency converts with these rates. */
export function hasRate(currency: string, rates: RateLookup): boolean {
  return usdAtSave(1, currency, rates).rate_to_usd !== null;
}

const nullWhenEmpty = (text: string | null) => (text === null || text === "" ? null : text);

/**
 * The columns of the draft's row. `trim` cuts the spaces around the texts (the voice review);
 * without it they are stored as typed (the editor), empty ones as null either way.
 */
export function expenseColumns(draft: ExpenseDraft, rates: RateLookup, options: { trim: boolean }): ExpenseColumns {
  const text = (value: string) => (options.trim ? value.trim() : value);
  const amount = amountValue(draft.amount);
  return {
    amount,
    currency: draft.currency,
    item: text(draft.item),
    category_id: nullWhenEmpty(draft.categoryId === null ? null : text(draft.categoryId)),
    wallet_id: nullWhenEmpty(draft.walletId === null ? null : text(draft.walletId)),
    merchant: nullWhenEmpty(text(draft.merchant)),
    note: nullWhenEmpty(text(draft.note)),
    date: draft.date,
    ...usdAtSave(amount, draft.currency, rates),
  };
}

/** A row of an imported file as it is read: texts already cleaned, the amount a number. */
export interface ImportedDraft {
  date: string;
  amount: number;
  currency: string;
  item: string;
  merchant: string | null;
  note: string | null;
  /** Quibra's own files carry the dollar value stored at the first save. */
  amountUsd?: number | null;
}

export type ImportedExpense = Pick<Expense, "id" | "user_id" | "deleted_at"> & ExpenseColumns;

/**
 * The row an imported expense becomes. Quibra's own files keep the dollar value stored at the
 * first save, so that a file read back exports the same bytes; others get today's, as the editor does.
 */
export function importedExpense(
  draft: ImportedDraft,
  ids: { id: string; userId: string; categoryId: string | null; walletId: string | null },
  rates: RateLookup,
): ImportedExpense {
  return {
    id: ids.id,
    user_id: ids.userId,
    date: draft.date,
    amount: draft.amount,
    currency: draft.currency,
    item: draft.item,
    category_id: ids.categoryId,
    wallet_id: ids.walletId,
    merchant: draft.merchant,
    note: draft.note,
    ...(draft.amountUsd !== undefined
      ? { amount_usd: draft.amountUsd, rate_to_usd: null }
      : usdAtSave(draft.amount, draft.currency, rates)),
    deleted_at: null,
  };
}

/** A stored row back into a draft, the amount as plain decimal text. */
export function draftFromRow(
  row: Pick<Expense, "amount" | "currency" | "item" | "category_id" | "wallet_id" | "merchant" | "note" | "date">,
): ExpenseDraft {
  return {
    amount: plainDecimal(row.amount),
    currency: row.currency,
    item: row.item,
    categoryId: row.category_id,
    walletId: row.wallet_id,
    merchant: row.merchant ?? "",
    note: row.note ?? "",
    date: row.date,
  };
}
