import { describe, expect, it } from "vitest";
import { joinIds, leftoverIds, reviewProblem, rowIds, saveRows } from "./save";
import type { VoiceReviewItem } from "./types";

const item = (change: Partial<VoiceReviewItem>): VoiceReviewItem => ({
  id: "a1",
  amount: "35",
  currency: "MAD",
  item: " Taxi ",
  categoryId: "transport",
  walletId: "personal",
  merchant: "",
  note: "  ",
  date: "2026-03-16",
  isRecurring: false,
  frequency: "monthly",
  isDebt: false,
  debtDueDate: "",
  debtDirection: "unspecified",
  ...change,
});

const context = {
  userId: "u1",
  transcript: "Taxi, 35 dirhams [Correction: 40]",
  savedAt: "2026-03-16T09:30:00.000Z",
  rates: new Map([
    ["MAD", 10],
    ["EUR", 0],
  ]),
};

describe("the rows of a save", () => {
  it("writes an expense with its dollar value, trimmed texts and the whole transcript", () => {
    expect(saveRows([item({ merchant: " Petit taxi " })], context).expenses).toEqual([
      {
        id: "a1",
        user_id: "u1",
        amount: 35,
        currency: "MAD",
        item: "Taxi",
        category_id: "transport",
        wallet_id: "personal",
        merchant: "Petit taxi",
        note: null,
        date: "2026-03-16",
        raw_transcript: "Taxi, 35 dirhams [Correction: 40]",
        amount_usd: 3.5,
        rate_to_usd: 10,
        updated_at: "2026-03-16T09:30:00.000Z",
        deleted_at: null,
      },
    ]);
  });

  it.each([
    ["a currency without a rate", "USD"],
    ["a rate of zero", "EUR"],
  ])("leaves the dollar value out for %s", (_, currency) => {
    const [row] = saveRows([item({ currency })], context).expenses;
    expect([row?.amount_usd, row?.rate_to_usd]).toEqual([null, null]);
  });

  it("writes a recurring item as an expense on its day and an entry one period on", () => {
    const rows = saveRows([item({ isRecurring: true, date: "2025-01-31", walletId: "" })], context);
    expect(rows.expenses.map((row) => [row.id, row.date])).toEqual([["a1", "2025-01-31"]]);
    expect(rows.recurring).toEqual([
      expect.objectContaining({
        id: "voice-recurring-a1",
        frequency: "monthly",
        day_of_month: 31,
        next_due_date: "2025-02-28",
        wallet_id: "personal",
        is_active: true,
        deleted_at: null,
      }),
    ]);
    expect(rows.debts).toEqual([]);
  });

  it("writes a debt alone, with its direction, without date, note, category or wallet", () => {
    const rows = saveRows(
      [
        item({
          isDebt: true,
          merchant: " Omar ",
          note: "lunch",
          debtDueDate: "2026-04-01",
          debtDirection: "owed_to_me",
        }),
      ],
      context,
    );
    expect(rows.debts).toEqual([
      {
        id: "voice-debt-a1",
        user_id: "u1",
        amount: 35,
        currency: "MAD",
        description: "Taxi",
        person: "Omar",
        direction: "owed_to_me",
        due_date: "2026-04-01",
        is_settled: false,
        updated_at: "2026-03-16T09:30:00.000Z",
        deleted_at: null,
      },
    ]);
    expect([rows.expenses, rows.recurring]).toEqual([[], []]);
  });

  it("keeps list order in each table: three items of which one is recurring write four rows", () => {
    const rows = saveRows(
      [item({ id: "x" }), item({ id: "y", isRecurring: true }), item({ id: "z", isDebt: true })],
      context,
    );
    expect([rows.expenses.map((r) => r.id), rows.recurring.map((r) => r.id), rows.debts.map((r) => r.id)]).toEqual([
      ["x", "y"],
      ["voice-recurring-y"],
      ["voice-debt-z"],
    ]);
  });

  it.each([
    ["an amount of 0", { amount: "0" }, "invalid"],
    ["an emptied amount", { amount: "" }, "invalid"],
    ["a negative amount", { amount: "-3" }, "invalid"],
    ["a blank description", { item: "   " }, "invalid"],
    ["a blank description and no date", { item: " ", date: "" }, "invalid"],
    ["a cleared date", { date: "" }, "noDate"],
    ["a cleared date on a recurring item", { date: "", isRecurring: true }, "noDate"],
    ["an impossible date", { date: "2026-02-30" }, "noDate"],
    ["a debt without a date, which it does not store", { date: "", isDebt: true }, null],
    ["a small amount and a description", { amount: "0.01" }, null],
  ])("%s: %s", (_, change, expected) => {
    expect(reviewProblem([item({}), item(change)])).toBe(expected);
  });

  it("marks deleted the rows of an earlier attempt that this save no longer writes", () => {
    const first = rowIds(saveRows([item({ id: "x" }), item({ id: "y", isRecurring: true })], context));
    // Then x is removed and y turned into a debt.
    const second = rowIds(saveRows([item({ id: "y", isDebt: true })], context));
    const written = joinIds(first, second);
    expect(leftoverIds(written, second)).toEqual({
      expenses: ["x", "y"],
      debts: [],
      recurring: ["voice-recurring-y"],
    });
    expect(leftoverIds(written, joinIds(second, first))).toEqual({ expenses: [], debts: [], recurring: [] });
  });
});
