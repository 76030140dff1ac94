// When a repeating payment falls due next. Stored days are local calendar days; the arithmetic
// runs on local dates at noon so that a summer-time change never moves a day.
import { dayOf, parseDay, type Day } from "./dates";

function noon(year: number, monthIndex: number, date: number): Date {
  const result = new Date(year, monthIndex, date, 12);
  result.setFullYear(year, monthIndex, date);
  return result;
}

function lastDayOf(year: number, monthIndex: number): number {
  return noon(year, monthIndex + 1, 0).getDate();
}

/**
 * The day one period after `day`: a week on, the same day a year on (29 February gives
 * 1 March), or one month on ("quarterly": three) on the same day number, or the month's last
 * day when it is shorter. Any other frequency counts as monthly. Null for a malformed day.
 */
export function nextDueDay(day: Day, frequency: string): Day | null {
  const parts = parseDay(day);
  if (!parts) return null;
  const { year, month, date } = parts;
  if (frequency === "weekly") return dayOf(noon(year, month - 1, date + 7));
  if (frequency === "yearly") return dayOf(noon(year + 1, month - 1, date));
  const months = frequency === "quarterly" ? 3 : 1;
  const target = noon(year, month - 1 + months, 1);
  const last = lastDayOf(target.getFullYear(), target.getMonth());
  return dayOf(noon(target.getFullYear(), target.getMonth(), Math.min(date, last)));
}

/**
 * The next due day a new entry proposes: the local calendar day one month after `now`, a day
 * the next month lacks rolling over into the month after (31 January gives 3 March, 2 March
 * in a leap year).
 */
export function monthAheadDay(now: Date): Day {
  return dayOf(noon(now.getFullYear(), now.getMonth() + 1, now.getDate()));
}

/** The day number a stored day falls on, or null for a malformed day. */
export function dayOfMonth(day: Day): number | null {
  return parseDay(day)?.date ?? null;
}
