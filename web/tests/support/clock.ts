// The one "now" of the tests: pages, fixtures and expectations all read dates from here.
import type { BrowserContext } from "playwright-core";

/** A Monday in the past of any machine that runs the tests, mid-morning in UTC. */
export const FIXED_NOW = new Date("2026-03-16T09:30:00Z");

export const fixedNowSeconds = () => Math.floor(FIXED_NOW.getTime() / 1000);

/** Days after (or, negative, before) the fixed day, as the "YYYY-MM-DD" the tables store. */
export function isoDay(offsetDays = 0): string {
  return new Date(FIXED_NOW.getTime() + offsetDays * 86_400_000).toISOString().slice(0, 10);
}

/**
 * Every page of the context sees the fixed time in Date and Date.now; timers keep running, so
 * the views' refresh and cache timers behave as usual. Sessions the backend issues on the real
 * clock stay valid to such a page, because the fixed time lies before the real one.
 */
export async function fixClock(context: BrowserContext, at: Date = FIXED_NOW): Promise<void> {
  await context.clock.setFixedTime(at);
}
