// Merging a spoken correction into the items under review.
import type { VoiceReviewItem } from "./types";

/**
 * The corrected list replaces the old one whole; the item at each position keeps the id of the
 * old item there, so that saving after a failed save writes over the same rows.
 */
export function keepIdsByPosition(
  previous: readonly VoiceReviewItem[],
  corrected: readonly VoiceReviewItem[],
): VoiceReviewItem[] {
  return corrected.map((item, index) => {
    const old = previous[index];
    return old ? { ...item, id: old.id } : item;
  });
}

/** The transcript with the correction appended in brackets after the given label. */
export function appendCorrection(transcript: string, label: string, correction: string): string {
  const bracket = `[${label}: ${correction}]`;
  return transcript === "" ? bracket : `${transcript} ${bracket}`;
}
