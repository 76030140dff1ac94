import { describe, expect, it } from "vitest";
import { errorRecord } from "../../backend/result";
import { deliveryReason, deliveryWarning, testReportMessage, type Delivery } from "./Deliveries";

const report = (state: Delivery["state"], n: number): Delivery => ({
  id: `msg_${n}`,
  event: "expense.created",
  created_at: `2026-03-16T10:0${n}:00Z`,
  attempts: state === "pending" ? 0 : 1,
  state,
  last_status: null,
  last_reason: null,
  last_detail: null,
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

describe("deliveryReason", () => {
  it.each([
    ["not tried yet", null, null, null, null],
    ["a coded refusal", "refused: 10.0.0.1 is not a public address", "not_public", "10.0.0.1", "reasons.not_public"],
    // Written by an older server, or a code this view does not know: still said, in the user's language.
    ["a report from before the codes", "HTTP 500", null, null, "reasons.other"],
    ["an unknown code", "something new", "brand_new", "x", "reasons.other"],
  ])("%s", (_, status, reason, detail, key) => {
    const shown = deliveryReason({ last_status: status, last_reason: reason, last_detail: detail });
    expect(shown?.key ?? null).toBe(key);
    if (detail) expect(shown?.detail).toBe(`\u2068${detail}\u2069`);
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
      "the wait in the page's digits, Latin on Arabic pages",
      { error: refused, status: 429, retryAfter: 1234 },
      "ar",
      'testRateLimited {"seconds":"1,234"}',
    ],
    ["too many, no wait said", { error: refused, status: 429 }, "en", "testRateLimitedSoon"],
    ["no answer", { error: errorRecord("TypeError: failed"), status: 0 }, "en", "testError"],
  ] as const)("%s", (_, answer, locale, expected) => {
    expect(testReportMessage(answer, locale, t)).toBe(expected);
  });
});
