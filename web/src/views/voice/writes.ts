// Saving the review: the three upserts one after another through the write path, the rows an
// earlier failed attempt left for items no longer there marked deleted, then the wait until the
// lists on screen show what was written.
import { INVALIDATES } from "../../backend/queries";
import type { BackendResult } from "../../backend/result";
import { runWrite, type WriteTarget } from "../../backend/write";
import { ratesForSave } from "../../expense/rates";
import { joinIds, leftoverIds, rowIds, saveRows, type RowIds } from "./save";
import type { VoiceReviewItem } from "./types";

export type SaveFailure = "auth" | "rates" | "saving";

export interface SaveInput {
  items: readonly VoiceReviewItem[];
  transcript: string;
  /** Rows earlier attempts of this review may have written. */
  written: RowIds;
  now: () => Date;
}

export interface SaveOutcome {
  failure: SaveFailure | null;
  /** The rows this review may have written so far, this attempt included. */
  written: RowIds;
}

/**
 * Writes the items and waits for the re-read of the lists on screen. The rates read is waited
 * for; without rates nothing is written. The first failed write ends the save; what was written
 * before it stays and is written over (or marked deleted) by the next save.
 */
export async function saveReview(target: WriteTarget, input: SaveInput): Promise<SaveOutcome> {
  const unchanged = (failure: SaveFailure): SaveOutcome => ({ failure, written: input.written });
  const { user } = await target.client.auth.getUser();
  if (!user) return unchanged("auth");
  const rates = await ratesForSave(target.cache);
  if (!rates) return unchanged("rates");
  const savedAt = input.now().toISOString();
  const rows = saveRows(input.items, { userId: user.id, transcript: input.transcript, savedAt, rates });
  const ids = rowIds(rows);
  const leftover = leftoverIds(input.written, ids);
  const written = joinIds(input.written, ids);
  const result = await runWrite(target, INVALIDATES.voiceSave, async (client) => {
    let last: BackendResult<null> = { data: null, error: null, status: 0 };
    if (rows.expenses.length > 0) last = await client.from("expenses").upsert(rows.expenses, "id");
    if (!last.error && rows.debts.length > 0) last = await client.from("debts").upsert(rows.debts, "id,user_id");
    if (!last.error && rows.recurring.length > 0) {
      last = await client.from("recurring_expenses").upsert(rows.recurring, "id,user_id");
    }
    const gone = { deleted_at: savedAt };
    for (const id of leftover.expenses) {
      if (!last.error) last = await client.from("expenses").update(gone).eq("id", id);
    }
    for (const id of leftover.debts) if (!last.error) last = await client.from("debts").update(gone).eq("id", id);
    for (const id of leftover.recurring) {
      if (!last.error) last = await client.from("recurring_expenses").update(gone).eq("id", id);
    }
    return last;
  });
  if (result.error) return { failure: "saving", written };
  await target.cache.settledTables(INVALIDATES.voiceSave);
  return { failure: null, written };
}
