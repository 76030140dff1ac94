import { describe, expect, it } from "vitest";
import { appendCorrection, carryIds } from "./correction";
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
    debtDirection: "unspecified",
  };
}

const OLD = [item("old-1", "Taxi", "35"), item("old-2", "Gym", "40"), item("old-3", "Internet", "250")];

describe("ids carried from the items a correction changed", () => {
  it.each([
    [
      "one amount changed",
      [item("n1", "Taxi", "45"), item("n2", "Gym", "40"), item("n3", "Internet", "250")],
      ["old-1", "old-2", "old-3"],
    ],
    ["the first removed", [item("n1", "Gym", "40"), item("n2", "Internet", "250")], ["old-2", "old-3"]],
    ["the middle removed", [item("n1", "Taxi", "35"), item("n2", "Internet", "250")], ["old-1", "old-3"]],
    [
      "one added: the extra keeps its new id",
      [item("n1", "Taxi", "35"), item("n2", "Gym", "40"), item("n3", "Internet", "250"), item("n4", "Tip", "5")],
      ["old-1", "old-2", "old-3", "n4"],
    ],
    [
      "an item put first is new, the others keep theirs",
      [item("n0", "Coffee", "12"), item("n1", "Taxi", "35"), item("n2", "Gym", "40"), item("n3", "Internet", "250")],
      ["n0", "old-1", "old-2", "old-3"],
    ],
    [
      "an item changed past recognition is new",
      [
        { ...item("n1", "Dinner", "90"), currency: "EUR", date: "2025-03-01", categoryId: "food", isDebt: true },
        item("n2", "Gym", "40"),
      ],
      ["n1", "old-2"],
    ],
    ["no items", [], []],
  ])("%s", (_, corrected, ids) => {
    const merged = carryIds(OLD, corrected);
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
