// Merging a spoken correction into the items under review.
import type { VoiceReviewItem } from "./types";

// The fields compared to tell which old item a corrected one is; a correction changes one or two.
const COMPARED: ((item: VoiceReviewItem) => string)[] = [
  (item) => String(Number(item.amount.trim())),
  (item) => item.currency,
  (item) => item.item.trim().toLowerCase(),
  (item) => item.categoryId,
  (item) => item.walletId,
  (item) => item.merchant.trim().toLowerCase(),
  (item) => item.note.trim().toLowerCase(),
  (item) => item.date,
  (item) => (item.isDebt ? "debt" : item.isRecurring ? `recurring ${item.frequency}` : "expense"),
];

/** At least this many fields alike: below it a corrected item is a new one. */
const SAME_ITEM = 5;

function likeness(a: VoiceReviewItem, b: VoiceReviewItem): number {
  return COMPARED.reduce((count, field) => count + (field(a) === field(b) ? 1 : 0), 0);
}

/**
 * The corrected list replaces the old one whole; each corrected item that is an old item
 * changed keeps that item's id, so its rows are written over, never doubled, whatever was
 * removed or added around it. The pairs keep the lists' order and are the most alike overall;
 * unpaired corrected items keep their new ids.
 */
export function carryIds(
  previous: readonly VoiceReviewItem[],
  corrected: readonly VoiceReviewItem[],
): VoiceReviewItem[] {
  const rows = previous.length;
  const columns = corrected.length;
  // best[i][j]: the most likeness pairing previous[i..] with corrected[j..] can reach.
  const best = Array.from({ length: rows + 1 }, () => new Array<number>(columns + 1).fill(0));
  const pairScore = (i: number, j: number) => {
    const score = likeness(previous[i]!, corrected[j]!);
    return score >= SAME_ITEM ? score : -1;
  };
  for (let i = rows - 1; i >= 0; i--) {
    for (let j = columns - 1; j >= 0; j--) {
      const pair = pairScore(i, j);
      best[i]![j] = Math.max(best[i + 1]![j]!, best[i]![j + 1]!, pair < 0 ? 0 : pair + best[i + 1]![j + 1]!);
    }
  }
  const ids = corrected.map((item) => item.id);
  for (let i = 0, j = 0; i < rows && j < columns;) {
    const pair = pairScore(i, j);
    if (pair >= 0 && best[i]![j] === pair + best[i + 1]![j + 1]!) {
      ids[j] = previous[i]!.id;
      i++;
      j++;
    } else if (best[i]![j] === best[i + 1]![j]) i++;
    else j++;
  }
  return corrected.map((item, index) => ({ ...item, id: ids[index]! }));
}

/** The transcript with the correction appended in brackets after the given label. */
export function appendCorrection(transcript: string, label: string, correction: string): string {
  const bracket = `[${label}: ${correction}]`;
  return transcript === "" ? bracket : `${transcript} ${bracket}`;
}
