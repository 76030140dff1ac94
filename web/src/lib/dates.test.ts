// Runs under a zone west of UTC and under one east of it (see the test projects); the clock is
// always a fixed local time, read as the user's wall clock.
import { describe, expect, it } from "vitest";
import {
  dayOf,
  daySpan,
  formatDayNumeric,
  isDayInSpan,
  parseDay,
  presetRange,
  previousPeriod,
  rangeOfDays,
  type Preset,
} from "./dates";

/** A local wall-clock instant. */
function at(text: string): Date {
  const [day, time = "12:00"] = text.split(" ");
  const [year, month, date] = day!.split("-").map(Number) as [number, number, number];
  const [hours, minutes] = time.split(":").map(Number) as [number, number];
  return new Date(year, month - 1, date, hours, minutes);
}

function localParts(instant: Date): string {
  const pad = (n: number, w = 2) => String(n).padStart(w, "0");
  return `${dayOf(instant)} ${pad(instant.getHours())}:${pad(instant.getMinutes())}:${pad(instant.getSeconds())}.${pad(instant.getMilliseconds(), 3)}`;
}

describe("preset ranges", () => {
  it.each<[string, Preset, string, string, string]>([
    ["late evening counts as today", "today", "2024-03-09 23:30", "2024-03-09", "2024-03-09"],
    ["just after midnight", "today", "2024-03-10 00:05", "2024-03-10", "2024-03-10"],
    ["yesterday across a month end", "yesterday", "2024-03-01 08:00", "2024-02-29", "2024-02-29"],
    ["seven days across a leap day", "last7Days", "2024-03-03", "2024-02-26", "2024-03-03"],
    ["seven days across a year end", "last7Days", "2025-01-02", "2024-12-27", "2025-01-02"],
    ["the month to date", "currentMonth", "2024-02-29", "2024-02-01", "2024-02-29"],
    ["last month ends on a leap day", "lastMonth", "2024-03-31", "2024-02-01", "2024-02-29"],
    ["last month in a common year", "lastMonth", "2023-03-31", "2023-02-01", "2023-02-28"],
    ["last month on the 31st after a 30-day month", "lastMonth", "2024-05-31", "2024-04-01", "2024-04-30"],
    ["last month in January", "lastMonth", "2024-01-15", "2023-12-01", "2023-12-31"],
    ["the trimester on 14 December", "lastTrimester", "2024-12-14", "2024-09-01", "2024-12-14"],
    ["the trimester across a year", "lastTrimester", "2024-02-10", "2023-11-01", "2024-02-10"],
    ["the year to date", "lastYear", "2024-06-30 22:00", "2024-01-01", "2024-06-30"],
    ["the year on 1 January is that day only", "lastYear", "2025-01-01 09:00", "2025-01-01", "2025-01-01"],
    ["the trimester on 31 May", "lastTrimester", "2024-05-31", "2024-02-01", "2024-05-31"],
    // The changes to summer time: Europe on 31 March 2024, North America on 10 March 2024.
    ["a week holding Europe's spring change", "last7Days", "2024-04-02", "2024-03-27", "2024-04-02"],
    ["a week holding America's spring change", "last7Days", "2024-03-12", "2024-03-06", "2024-03-12"],
    ["a month holding the autumn changes", "lastMonth", "2024-11-15", "2024-10-01", "2024-10-31"],
  ])("%s", (_, preset, now, first, last) => {
    const range = presetRange(preset, at(now));
    expect(localParts(range.start)).toBe(`${first} 00:00:00.000`);
    expect(localParts(range.end)).toBe(`${last} 23:59:59.999`);
  });

  it("takes the day of the spring change whole, one hour short", () => {
    const range = presetRange("today", at("2024-03-31 12:00"));
    const hours = (range.end.getTime() + 1 - range.start.getTime()) / 3_600_000;
    const isChangeDayHere = range.start.getTimezoneOffset() !== range.end.getTimezoneOffset();
    expect(hours).toBe(isChangeDayHere ? 23 : 24);
  });
});

describe("stored days", () => {
  const march = daySpan(presetRange("currentMonth", at("2024-03-09 23:30")));

  it.each([
    ["2024-03-01", true],
    ["2024-03-09", true],
    ["2024-03-10", false],
    ["2024-02-29", false],
    ["2023-03-05", false],
  ])("%s lies in the month to 9 March: %s", (day, expected) => {
    expect(isDayInSpan(day, march)).toBe(expected);
  });

  it.each([
    ["2024-02-29", "29/02/2024"],
    ["0099-01-05", "05/01/0099"],
    ["2023-02-29", "2023-02-29"],
    ["", ""],
  ])("%s is shown as %s", (day, expected) => {
    expect(formatDayNumeric(day)).toBe(expected);
  });

  it("reads a day as local, not as midnight in UTC", () => {
    expect(parseDay("2024-03-09")).toEqual({ year: 2024, month: 3, date: 9 });
    expect(dayOf(at("2024-03-09 23:59"))).toBe("2024-03-09");
    expect(dayOf(at("2024-03-10 00:00"))).toBe("2024-03-10");
  });
});

describe("the period before a range", () => {
  it.each([
    ["one day compares with the day before", "2024-03-01", "2024-03-01", "2024-02-29", "2024-02-29"],
    [
      "a month to date on the 14th with the 14 days before the 1st",
      "2024-12-01",
      "2024-12-14",
      "2024-11-17",
      "2024-11-30",
    ],
    ["a whole month with as many days before it", "2025-01-01", "2025-01-31", "2024-12-01", "2024-12-31"],
    // Both zones under test change back from summer time inside this range (Europe on 27
    // October, America on 3 November): an hour longer, still 17 calendar days.
    ["a range holding the autumn change counts its days", "2024-10-20", "2024-11-05", "2024-10-03", "2024-10-19"],
    ["a November month to date in New York and Paris", "2026-11-01", "2026-11-14", "2026-10-18", "2026-10-31"],
    // Both spring changes (America on 10 March, Europe on 31 March): an hour short, same count.
    ["a range holding the spring change keeps its count", "2024-03-05", "2024-04-02", "2024-02-05", "2024-03-04"],
  ])("%s", (_, first, last, beforeFirst, beforeLast) => {
    const before = previousPeriod(rangeOfDays(at(first), at(last)));
    expect(localParts(before.start)).toBe(`${beforeFirst} 00:00:00.000`);
    expect(localParts(before.end)).toBe(`${beforeLast} 23:59:59.999`);
  });
});
