// Saving the review: the three upserts one after another through the write path, then the
// wait until the lists on screen show what was written.
import { INVALIDATES } from "../../backend/queries";
import type { BackendResult } from "../../backend/result";
import { runWrite, type WriteTarget } from "../../backend/write";
import type { RateLookup } from "../../lib/money";
import { saveRows } from "./save";
import type { VoiceReviewItem } from "./types";

export type SaveFailure = "auth" | "saving";

export interface SaveInput {
  items: readonly VoiceReviewItem[];
  transcript: string;
  rates: RateLookup;
  now: () => Date;
}

/**
 * Writes the items and waits for the re-read of the lists on screen. The first failed upsert
 * ends the save; what was written before it stays and is written over by the next save.
 */
export async function saveReview(target: WriteTarget, input: SaveInput): Promise<SaveFailure | null> {
  const { user } = await target.client.auth.getUser();
  if (!user) return "auth";
  const rows = saveRows(input.items, {
    userId: user.id,
    transcript: input.transcript,
    savedAt: input.now().toISOString(),
    rates: input.rates,
  });
  const result = await runWrite(target, INVALIDATES.voiceSave, async (client) => {
    let last: BackendResult<null> = { data: null, error: null, status: 0 };
    if (rows.expenses.length > 0) last = await client.from("expenses").upsert(rows.expenses, "id");
    if (!last.error && rows.debts.length > 0) last = await client.from("debts").upsert(rows.debts, "id,user_id");
    if (!last.error && rows.recurring.length > 0) {
      last = await client.from("recurring_expenses").upsert(rows.recurring, "id,user_id");
    }
    return last;
  });
  if (result.error) return "saving";
  await target.cache.settledTables(INVALIDATES.voiceSave);
  return null;
}
