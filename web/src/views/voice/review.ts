// The rules of the review cards: an item's kind, its two tick boxes and the clock text.
import type { DebtDirection } from "../../backend/rows";
import type { VoiceReviewItem } from "./types";

export const FREQUENCIES = ["weekly", "monthly", "quarterly", "yearly"] as const;

export const DIRECTIONS = ["unspecified", "owed_by_me", "owed_to_me"] as const satisfies readonly DebtDirection[];

export type ItemKind = "expense" | "recurring" | "debt";

export function kindOf(item: VoiceReviewItem): ItemKind {
  if (item.isDebt) return "debt";
  return item.isRecurring ? "recurring" : "expense";
}

/** Ticking one box clears the other; clearing one leaves the other as it is. */
export function withTick(item: VoiceReviewItem, box: "recurring" | "debt", isTicked: boolean): VoiceReviewItem {
  if (box === "recurring") return { ...item, isRecurring: isTicked, isDebt: isTicked ? false : item.isDebt };
  return { ...item, isDebt: isTicked, isRecurring: isTicked ? false : item.isRecurring };
}

/**
 * The whole seconds recorded after `elapsedMs` of recording, at most the limit, and the wait
 * until the next one: the clock follows the recording's own start, so late timers do not add up.
 */
export function clockAt(elapsedMs: number, limit: number): { seconds: number; wait: number } {
  const whole = Math.floor(Math.max(0, elapsedMs) / 1000);
  return { seconds: Math.min(limit, whole), wait: (whole + 1) * 1000 - Math.max(0, elapsedMs) };
}

/** "0:07 / 0:30". */
export function clockText(seconds: number, limit: number): string {
  const two = (value: number) => String(value).padStart(2, "0");
  return `0:${two(seconds)} / 0:${two(limit)}`;
}
