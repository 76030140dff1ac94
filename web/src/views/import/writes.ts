// The import's writes. Rows go out in batches as upserts on their derived ids, so a batch sent
// twice (a resume after a lost answer, the same file again) leaves one row each.
import { INVALIDATES } from "../../backend/queries";
import { runWrite, type WriteTarget } from "../../backend/write";
import type { ImportedExpense } from "../../expense/draft";
import { randomUuid } from "../../lib/uuid";

export const IMPORT_BATCH_SIZE = 500;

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
