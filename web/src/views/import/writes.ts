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

/** Batches on the wire at once: the next is sent while the backend works on the one before. */
export const BATCHES_IN_FLIGHT = 2;

export type BatchRun = { kind: "finished" } | { kind: "stopped"; done: number; reason: "failed" | "cancelled" };

/**
 * Sends `rows[from..]` in batches, a few at a time, and reports each batch the backend took
 * (`confirmed`, in any order) and how many rows from the start are taken without a gap
 * (`progress`). It stops at the first failure or when `stop()` says so, after the batches on the
 * wire have answered; `done` is then where a resume starts: batches after it that were taken are
 * sent again, which their ids make harmless.
 */
export async function sendInBatches<Row>(
  rows: readonly Row[],
  from: number,
  send: (batch: Row[]) => Promise<{ error: unknown }>,
  events: { stop: () => boolean; confirmed: (start: number, batch: Row[]) => void; progress: (done: number) => void },
): Promise<BatchRun> {
  const taken = new Set<number>();
  let next = from;
  let done = from;
  let failed = false;
  const worker = async () => {
    while (next < rows.length && !failed && !events.stop()) {
      const start = next;
      const batch = rows.slice(start, start + IMPORT_BATCH_SIZE);
      next += batch.length;
      const result = await send(batch);
      if (result.error) {
        failed = true;
        return;
      }
      taken.add(start);
      events.confirmed(start, batch);
      const before = done;
      while (taken.has(done)) done = Math.min(rows.length, done + IMPORT_BATCH_SIZE);
      if (done !== before) events.progress(done);
    }
  };
  await Promise.all(Array.from({ length: BATCHES_IN_FLIGHT }, worker));
  if (done >= rows.length) return { kind: "finished" };
  return { kind: "stopped", done, reason: failed ? "failed" : "cancelled" };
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
