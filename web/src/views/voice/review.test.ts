import { describe, expect, it } from "vitest";
import { clockAt, clockText, kindOf, withTick } from "./review";
import type { VoiceReviewItem } from "./types";

const base = { isRecurring: false, isDebt: false } as VoiceReviewItem;

describe("the tick boxes of a card", () => {
  it.each([
    ["ticking Debt on a recurring item clears Recurring", { isRecurring: true }, "debt", true, "debt", false],
    ["ticking Recurring on a debt clears Debt", { isDebt: true }, "recurring", true, "recurring", false],
    ["clearing Debt leaves an expense", { isDebt: true }, "debt", false, "expense", false],
    ["clearing Recurring leaves the debt tick as it is", { isDebt: true }, "recurring", false, "debt", true],
  ] as const)("%s", (_, start, box, isTicked, kind, isDebtAfter) => {
    const after = withTick({ ...base, ...start }, box, isTicked);
    expect(kindOf(after)).toBe(kind);
    expect(after.isDebt).toBe(isDebtAfter || kind === "debt");
    expect(after.isDebt && after.isRecurring).toBe(false);
  });

  it("keeps the hidden frequency and due date for when the box is ticked again", () => {
    const item = { ...base, isRecurring: true, frequency: "weekly", debtDueDate: "2026-04-01" };
    const back = withTick(withTick(item, "debt", true), "recurring", true);
    expect([back.frequency, back.debtDueDate]).toEqual(["weekly", "2026-04-01"]);
  });
});

it.each([
  [0, "0:00 / 0:30"],
  [7, "0:07 / 0:30"],
  [30, "0:30 / 0:30"],
])("the clock after %i seconds reads %s", (seconds, text) => {
  expect(clockText(seconds, 30)).toBe(text);
});

it.each([
  ["at the start", 0, 0, 1000],
  ["a late first tick", 1130, 1, 870],
  ["a tick a little early", 2999, 2, 1],
  ["three late ticks: no drift", 3150, 3, 850],
  ["past the limit", 31_200, 30, 800],
])("the clock %s", (_, elapsedMs, seconds, wait) => {
  expect(clockAt(elapsedMs, 30)).toEqual({ seconds, wait });
});
