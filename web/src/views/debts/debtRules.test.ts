// Runs under a zone west of UTC and under one east of it; clocks are fixed local wall times.
import { describe, expect, it } from "vitest";
import type { Debt } from "../../backend/rows";
import { canSaveDebt, debtBadge, debtFields, formFromDebt, groupDebts, newDebtForm } from "./debtRules";

function localAt(text: string): Date {
  const [day, time] = text.split(" ") as [string, string];
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  const [h, m, s, ms = 0] = time.split(/[:.]/).map(Number) as number[];
  return new Date(year, month - 1, date, h, m, s, ms);
}

function debt(change: Partial<Debt>): Debt {
  return {
    id: "d",
    user_id: "u",
    amount: 10,
    currency: "USD",
    description: "Lunch",
    person: null,
    direction: "owed_to_me",
    due_date: null,
    is_settled: false,
    settled_at: null,
    deleted_at: null,
    ...change,
  };
}

describe("the badge of a debt", () => {
  it.each([
    ["due today, last second of the day", { due_date: "2025-05-01" }, "2025-05-01 23:59:59.999", "directions.owedToMe"],
    ["due today, at noon", { due_date: "2025-05-01" }, "2025-05-01 12:00:00", "directions.owedToMe"],
    ["due yesterday, the next midnight", { due_date: "2025-05-01" }, "2025-05-02 00:00:00", "overdue"],
    ["due long ago", { due_date: "2024-12-31" }, "2025-05-02 08:00:00", "overdue"],
    ["due tomorrow", { due_date: "2025-05-03" }, "2025-05-02 23:59:59", "directions.owedToMe"],
    ["on a summer-time day", { due_date: "2025-03-30" }, "2025-03-30 23:59:59", "directions.owedToMe"],
    ["without a due date", { due_date: null }, "2030-01-01 00:00:00", "directions.owedToMe"],
    ["settled with a past due date", { due_date: "2024-01-01", is_settled: true }, "2025-05-02 00:00:00", "settled"],
    ["I owe", { direction: "owed_by_me" as const }, "2025-05-02 00:00:00", "directions.owedByMe"],
    ["not specified", { direction: "unspecified" as const }, "2025-05-02 00:00:00", "directions.unspecified"],
    ["an unknown direction", { direction: "lent" as never }, "2025-05-02 00:00:00", "directions.unspecified"],
  ])("%s", (_, change, now, expected) => {
    const badge = debtBadge(debt(change), localAt(now));
    expect(badge.kind === "direction" ? badge.key : badge.kind).toBe(expected);
  });
});

describe("the two groups keep the order read", () => {
  it.each([
    [
      "unsettled by due date, undated last, settled apart",
      [
        ["a", false],
        ["b", false],
        ["c", false],
        ["s", true],
      ],
      ["a", "b", "c"],
      ["s"],
    ],
    [
      "every debt settled",
      [
        ["s1", true],
        ["s2", true],
      ],
      [],
      ["s1", "s2"],
    ],
    ["none settled", [["a", false]], ["a"], []],
  ] as const)("%s", (_, rows, active, settled) => {
    const groups = groupDebts(rows.map(([id, is_settled]) => debt({ id, is_settled })));
    expect(groups.active.map((d) => d.id)).toEqual(active);
    expect(groups.settled.map((d) => d.id)).toEqual(settled);
  });
});

describe("the form", () => {
  it.each([
    ["the first enabled currency", ["MAD", "EUR"], "MAD"],
    ["USD with an empty list", [], "USD"],
  ])("a new debt starts in %s", (_, currencies, expected) => {
    expect(newDebtForm(currencies)).toEqual({
      amount: "",
      currency: expected,
      description: "",
      person: "",
      direction: "unspecified",
      dueDate: "",
    });
  });

  it.each([
    ["0", "Lunch", false],
    ["", "Lunch", false],
    ["-3", "Lunch", false],
    ["abc", "Lunch", false],
    ["12.5", "   ", false],
    ["0.01", "Lunch", true],
  ])("amount %j and description %j may be saved: %s", (amount, description, expected) => {
    expect(canSaveDebt({ ...newDebtForm([]), amount, description })).toBe(expected);
  });

  it("writes back what it read, trimmed, with empty fields as null", () => {
    const row = debt({
      amount: 1e-7,
      currency: "JPY",
      direction: "lent" as never,
      person: null,
      due_date: null,
    });
    const form = formFromDebt(row);
    expect(form.amount).toBe("0.0000001");
    expect(debtFields({ ...form, description: "  Lunch  ", person: "  " })).toEqual({
      amount: 1e-7,
      currency: "JPY",
      description: "Lunch",
      person: null,
      direction: "lent",
      due_date: null,
    });
  });
});
