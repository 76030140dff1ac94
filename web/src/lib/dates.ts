import { dateFormat } from "./intl";

// Calendar days and the named date ranges. A stored day ("2024-03-09") is that day in local
// time, never an instant in UTC: reading it through `new Date(text)` would move it a day back
// for everyone west of Greenwich.

/** A calendar day as stored: YYYY-MM-DD. */
export type Day = string;

/** From 00:00:00.000 of its first day to 23:59:59.999 of its last day, local time. */
export interface DateRange {
  start: Date;
  end: Date;
}

export const PRESETS = [
  "today",
  "yesterday",
  "last7Days",
  "currentMonth",
  "lastMonth",
  "lastTrimester",
  "lastYear",
] as const;

export type Preset = (typeof PRESETS)[number];

/** The presets Home offers, in the order of its tabs. */
export const HOME_PRESETS = ["today", "last7Days", "currentMonth", "lastMonth"] as const satisfies readonly Preset[];

export type HomePreset = (typeof HOME_PRESETS)[number];

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

/** The local calendar day of an instant. */
export function dayOf(instant: Date): Day {
  return `${pad(instant.getFullYear(), 4)}-${pad(instant.getMonth() + 1, 2)}-${pad(instant.getDate(), 2)}`;
}

const DAY_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The parts of a well-formed day, or null. */
export function parseDay(day: string): { year: number; month: number; date: number } | null {
  const match = DAY_PATTERN.exec(day);
  if (!match) return null;
  const [, year, month, date] = match.map(Number) as [number, number, number, number];
  const check = localDate(year, month - 1, date);
  if (check.getMonth() !== month - 1 || check.getDate() !== date) return null;
  return { year, month, date };
}

// `new Date(y, m, d)` maps years below 100 to the 1900s.
function localDate(year: number, monthIndex: number, date: number): Date {
  const result = new Date(year, monthIndex, date);
  result.setFullYear(year, monthIndex, date);
  return result;
}

function startOfDay(year: number, monthIndex: number, date: number): Date {
  return localDate(year, monthIndex, date);
}

function endOfDay(year: number, monthIndex: number, date: number): Date {
  const end = localDate(year, monthIndex, date);
  end.setHours(23, 59, 59, 999);
  return end;
}

/** The range of whole local days from `first` to `last`. */
export function rangeOfDays(first: Date, last: Date): DateRange {
  return {
    start: startOfDay(first.getFullYear(), first.getMonth(), first.getDate()),
    end: endOfDay(last.getFullYear(), last.getMonth(), last.getDate()),
  };
}

/** The range of a preset as it stands at `now`. */
export function presetRange(preset: Preset, now: Date): DateRange {
  const year = now.getFullYear();
  const month = now.getMonth();
  const date = now.getDate();
  const daysBack = (days: number) => localDate(year, month, date - days);
  switch (preset) {
    case "today":
      return rangeOfDays(now, now);
    case "yesterday":
      return rangeOfDays(daysBack(1), daysBack(1));
    case "last7Days":
      return rangeOfDays(daysBack(6), now);
    case "currentMonth":
      return rangeOfDays(localDate(year, month, 1), now);
    case "lastMonth":
      // Day 0 of this month is the last day of the previous one.
      return rangeOfDays(localDate(year, month - 1, 1), localDate(year, month, 0));
    case "lastTrimester":
      return rangeOfDays(localDate(year, month - 3, 1), now);
    case "lastYear":
      return rangeOfDays(localDate(year, 0, 1), now);
  }
}

/** The first and last calendar day of a range, for comparing stored days as text. */
export interface DaySpan {
  first: Day;
  last: Day;
}

export function daySpan(range: DateRange): DaySpan {
  return { first: dayOf(range.start), last: dayOf(range.end) };
}

/**
 * Whether a stored day lies in the span. Days of the form YYYY-MM-DD sort as text in
 * calendar order, so no date is built per expense.
 */
export function isDayInSpan(day: Day, span: DaySpan): boolean {
  return day >= span.first && day <= span.last;
}

/** A stored day as dd/MM/yyyy, whatever the locale and zone. */
export function formatDayNumeric(day: Day): string {
  const parts = parseDay(day);
  if (!parts) return day;
  return `${pad(parts.date, 2)}/${pad(parts.month, 2)}/${pad(parts.year, 4)}`;
}

/** The local midnight that starts a stored day, or null for a malformed one. */
export function dayStart(day: Day): Date | null {
  const parts = parseDay(day);
  return parts ? startOfDay(parts.year, parts.month - 1, parts.date) : null;
}

const DAY_MS = 86_400_000;

/** Calendar days from the first to the last day of a range, both counted, whatever the clock changes. */
export function daysIn(range: DateRange): number {
  // Counted on the UTC calendar, which has no clock changes; setUTCFullYear keeps years below 100.
  const dayNumber = (instant: Date) =>
    new Date(0).setUTCFullYear(instant.getFullYear(), instant.getMonth(), instant.getDate()) / DAY_MS;
  return Math.max(1, dayNumber(range.end) - dayNumber(range.start) + 1);
}

/** The days right before a range, as many calendar days as the range holds. */
export function previousPeriod(range: DateRange): DateRange {
  const days = daysIn(range);
  const year = range.start.getFullYear();
  const month = range.start.getMonth();
  const date = range.start.getDate();
  return rangeOfDays(localDate(year, month, date - days), localDate(year, month, date - 1));
}

/** "Mar 9" in English, "9 mars" in French: the locale's short month and day. */
export function monthDay(instant: Date, locale: string): string {
  return dateFormat(locale, { month: "short", day: "numeric" }).format(instant);
}

/** "Mar 9, 2024" in English: the locale's short month, day and year. */
export function monthDayYear(instant: Date, locale: string): string {
  return dateFormat(locale, { month: "short", day: "numeric", year: "numeric" }).format(instant);
}

// Noon keeps a stored day on its own date in every zone, clock changes included.
function noonOf(parts: { year: number; month: number; date: number }): Date {
  const noon = localDate(parts.year, parts.month - 1, parts.date);
  noon.setHours(12);
  return noon;
}

/** A stored day as the locale's short month and day; a malformed day is shown as stored. */
export function dayMonthDay(day: Day, locale: string): string {
  const parts = parseDay(day);
  return parts ? monthDay(noonOf(parts), locale) : day;
}

/** A stored day in the locale's default date form; a malformed day is shown as stored. */
export function formatDay(day: Day, locale: string): string {
  const parts = parseDay(day);
  return parts ? dateFormat(locale).format(noonOf(parts)) : day;
}

/** An instant as the locale's medium date and time (the delivery log). */
export function formatDateTime(instant: Date, locale: string): string {
  return dateFormat(locale, { dateStyle: "medium", timeStyle: "medium" }).format(instant);
}
