// The import's writes. Rows go out in batches as upserts on their derived ids, so a batch sent
// twice (a resume after a lost answer, the same file again) leaves one row each.
import { INVALIDATES } from "../../backend/queries";
import type { Expense } from "../../backend/rows";
import { runWrite, type WriteTarget } from "../../backend/write";
import type { ImportRow } from "../../lib/importFile";
import { usdAtSave } from "../../expense/draft";
import type { RateLookup } from "../../lib/money";
import { randomUuid } from "../../lib/uuid";

export const IMPORT_BATCH_SIZE = 500;

export type ImportedExpense = Pick<
  Expense,
  | "id"
  | "user_id"
  | "date"
  | "amount"
  | "currency"
  | "item"
  | "category_id"
  | "wallet_id"
  | "merchant"
  | "note"
  | "amount_usd"
  | "rate_to_usd"
  | "deleted_at"
>;

/**
 * The dollar value as a new expense gets it today; Quibra's own files keep the value stored at
 * the first save, so that a file read back exports the same bytes.
 */
export function dollarValue(row: ImportRow, rates: RateLookup): Pick<Expense, "amount_usd" | "rate_to_usd"> {
  if (row.amountUsd !== undefined) return { amount_usd: row.amountUsd, rate_to_usd: null };
  return usdAtSave(row.amount, row.currency, rates);
}

/** One batch; the expense list is read again once, at the end of the whole import. */
export const upsertBatch = (target: WriteTarget, rows: readonly ImportedExpense[]) =>
  runWrite(target, [], (client) => client.from("expenses").upsert([...rows], "id"));

/** Undo: the same rows again, marked deleted. */
export const deleteBatch = (target: WriteTarget, rows: readonly ImportedExpense[], now: Date) => {
  const deletedAt = now.toISOString();
  return upsertBatch(
    target,
    rows.map((row) => ({ ...row, deleted_at: deletedAt })),
  );
};

export const expensesChanged = (target: WriteTarget) => target.cache.markStale(INVALIDATES.expense);

export type ListKind = "categories" | "wallets";

/** A category or wallet named in the file that the user chose to create. */
export const insertNamedRow = (
  target: WriteTarget,
  kind: ListKind,
  userId: string,
  name: string,
  sortOrder: number,
) => {
  const id = randomUuid();
  const icon = kind === "categories" ? "tag.fill" : "wallet.bifold.fill";
  return runWrite(target, kind === "categories" ? INVALIDATES.category : INVALIDATES.wallet, (client) =>
    client
      .from(kind)
      .insert({ id, user_id: userId, name, icon, color_hex: "#007AFF", is_enabled: true, sort_order: sortOrder }),
  ).then((result) => ({ ...result, id }));
};
