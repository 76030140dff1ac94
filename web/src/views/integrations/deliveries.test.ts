import { describe, expect, it } from "vitest";
import { errorRecord } from "../../backend/result";
import { deliveryWarning, testReportMessage, type Delivery } from "./Deliveries";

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

describe("testReportMessage", () => {
  const t = (key: string, values?: Record<string, string>) => (values ? `${key} ${JSON.stringify(values)}` : key);
  const refused = errorRecord("too many test reports", "PT429");
  it.each([
    ["queued", { error: null, status: 201 }, "en", "testQueued"],
    ["no address", { error: errorRecord("no webhook address is saved", "23514"), status: 400 }, "en", "testError"],
    [
      "too many, with a wait",
      { error: refused, status: 429, retryAfter: 42 },
      "en",
      'testRateLimited {"seconds":"42"}',
    ],
    [
      "the wait in the user's digits",
      { error: refused, status: 429, retryAfter: 42 },
      "ar-EG",
      'testRateLimited {"seconds":"٤٢"}',
    ],
    ["too many, no wait said", { error: refused, status: 429 }, "en", "testRateLimitedSoon"],
    ["no answer", { error: errorRecord("TypeError: failed"), status: 0 }, "en", "testError"],
  ] as const)("%s", (_, answer, locale, expected) => {
    expect(testReportMessage(answer, locale, t)).toBe(expected);
  });
});
