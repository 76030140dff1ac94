import { describe, expect, it } from "vitest";
import { deliveryWarning, type Delivery } from "./Deliveries";

const report = (state: Delivery["state"], n: number): Delivery => ({
  id: `msg_${n}`,
  event: "expense.created",
  created_at: `2026-03-16T10:0${n}:00Z`,
  attempts: state === "pending" ? 0 : 1,
  state,
  last_status: null,
});

describe("deliveryWarning (rows newest first)", () => {
  it.each([
    [[], null],
    [[report("delivered", 2), report("delivered", 1)], null],
    [[report("pending", 3), report("retrying", 2), report("delivered", 1)], "failing"],
    [[report("delivered", 3), report("retrying", 2)], "failing"],
    [[report("pending", 3), report("given_up", 2), report("delivered", 1)], "givenUp"],
    // The receiver is back: a success after the report that was given up clears the warning.
    [[report("delivered", 3), report("given_up", 2)], null],
    [[report("retrying", 3), report("given_up", 2)], "failing"],
  ] as const)("%j → %s", (rows, expected) => {
    expect(deliveryWarning(rows)).toBe(expected);
  });
});
