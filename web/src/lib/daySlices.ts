// Rows kept newest day first, as the expense reads return them, so that a span of days is one
// run of the list found by binary search: a change of range visits only the rows inside it.
import type { Day, DaySpan } from "./dates";

export interface Dated {
  date: Day;
}

const ordered = new WeakMap<readonly Dated[], readonly Dated[]>();

/**
 * The rows newest day first: the list itself when it already is (the reads' order), else a
 * sorted copy that keeps the order of rows of one day. Worked out once per loaded list.
 */
export function newestFirst<E extends Dated>(rows: readonly E[]): readonly E[] {
  let sorted = ordered.get(rows);
  if (!sorted) {
    let isOrdered = true;
    for (let i = 1; i < rows.length && isOrdered; i++) isOrdered = rows[i - 1]!.date >= rows[i]!.date;
    sorted = isOrdered ? rows : [...rows].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
    ordered.set(rows, sorted);
  }
  return sorted as readonly E[];
}

/** The first index whose day passes `isReached`, which turns true once and stays so down the list. */
function firstReached(rows: readonly Dated[], isReached: (day: Day) => boolean): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (isReached(rows[middle]!.date)) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** The rows of a newest-first list whose day lies in the span, as a run [from, to). */
export function spanRun(rows: readonly Dated[], span: DaySpan): { from: number; to: number } {
  const from = firstReached(rows, (day) => day <= span.last);
  const to = firstReached(rows, (day) => day < span.first);
  return { from, to: Math.max(from, to) };
}
