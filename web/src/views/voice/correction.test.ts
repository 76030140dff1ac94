import { describe, expect, it } from "vitest";
import { appendCorrection, keepIdsByPosition } from "./correction";
import type { VoiceReviewItem } from "./types";

function item(id: string, name: string, amount = "10"): VoiceReviewItem {
  return {
    id,
    amount,
    currency: "MAD",
    item: name,
    categoryId: "other",
    walletId: "personal",
    merchant: "",
    note: "",
    date: "2025-03-03",
    isRecurring: false,
    frequency: "monthly",
    isDebt: false,
    debtDueDate: "",
  };
}

const OLD = [item("old-1", "Taxi"), item("old-2", "Lunch")];

describe("ids kept by position after a correction", () => {
  it.each([
    ["as many items", [item("new-1", "Taxi", "40"), item("new-2", "Dinner")], ["old-1", "old-2"]],
    [
      "more items: the extra keep their new ids",
      [item("new-1", "Taxi"), item("new-2", "Lunch"), item("new-3", "Tip")],
      ["old-1", "old-2", "new-3"],
    ],
    ["fewer items: the surplus old ids are dropped", [item("new-1", "Lunch")], ["old-1"]],
    ["no items", [], []],
  ])("%s", (_, corrected, ids) => {
    const merged = keepIdsByPosition(OLD, corrected);
    expect(merged.map((entry) => entry.id)).toEqual(ids);
    // Nothing but the id carries over from the old items.
    expect(merged.map(({ id: _id, ...rest }) => rest)).toEqual(corrected.map(({ id: _id, ...rest }) => rest));
  });
});

describe("the transcript after corrections", () => {
  it.each([
    [
      "one correction",
      "Taxi to work, 35 dirhams",
      ["it was 40 dirhams"],
      "Taxi to work, 35 dirhams [Correction: it was 40 dirhams]",
    ],
    ["two corrections", "Taxi, 35", ["40", "in cash"], "Taxi, 35 [Correction: 40] [Correction: in cash]"],
    ["an empty transcript", "", ["40"], "[Correction: 40]"],
  ])("%s", (_, transcript, corrections, expected) => {
    expect(corrections.reduce((text, correction) => appendCorrection(text, "Correction", correction), transcript)).toBe(
      expected,
    );
  });
});
