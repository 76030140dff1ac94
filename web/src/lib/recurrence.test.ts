// Runs under a zone west of UTC and under one east of it; clocks are fixed local wall times.
import { describe, expect, it } from "vitest";
import { dayOfMonth, monthAheadDay, nextDueDay } from "./recurrence";

function localAt(day: string, hours: number, minutes = 0): Date {
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  return new Date(year, month - 1, date, hours, minutes);
}

describe("the next due day one period on", () => {
  it.each([
    ["monthly from the 31st of January", "2025-01-31", "monthly", "2025-02-28"],
    ["monthly into a leap February", "2024-01-31", "monthly", "2024-02-29"],
    ["monthly from 31 August", "2025-08-31", "monthly", "2025-09-30"],
    ["monthly across a year end", "2025-12-15", "monthly", "2026-01-15"],
    ["weekly across a year end", "2025-12-29", "weekly", "2026-01-05"],
    ["weekly over a summer-time change", "2025-03-27", "weekly", "2025-04-03"],
    ["quarterly from 30 November", "2025-11-30", "quarterly", "2026-02-28"],
    ["yearly from a leap day", "2024-02-29", "yearly", "2025-03-01"],
    ["yearly on an ordinary day", "2025-07-04", "yearly", "2026-07-04"],
    ["an unknown frequency counts as monthly", "2025-03-10", "fortnightly", "2025-04-10"],
  ])("%s", (_, day, frequency, expected) => {
    expect(nextDueDay(day, frequency)).toBe(expected);
  });

  it.each(["", "2025-02-30", "31/01/2025"])("refuses %j", (day) => {
    expect(nextDueDay(day, "monthly")).toBeNull();
  });
});

describe("a new entry's proposed due day", () => {
  it.each([
    ["31 January rolls into March", "2025-01-31", 10, "2025-03-03"],
    ["31 January of a leap year", "2024-01-31", 10, "2024-03-02"],
    ["15 April", "2025-04-15", 9, "2025-05-15"],
    // Late in the evening west of UTC the UTC date is already the next day.
    ["late evening keeps the local day", "2025-04-15", 23, "2025-05-15"],
    ["just after midnight keeps the local day", "2025-04-16", 0, "2025-05-16"],
    ["a December evening moves into January", "2025-12-31", 22, "2026-01-31"],
  ])("%s", (_, day, hours, expected) => {
    expect(monthAheadDay(localAt(day, hours, 30))).toBe(expected);
  });
});

describe("the day number of a due day", () => {
  it.each([
    ["2025-08-31", 31],
    ["2025-02-28", 28],
    ["2025-03-01", 1],
    ["not a day", null],
  ])("%s", (day, expected) => {
    expect(dayOfMonth(day)).toBe(expected);
  });
});
