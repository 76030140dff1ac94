// Order of category and wallet rows: display order, moves and the place of a new row.

export interface Ordered {
  id: string;
  sort_order: number;
}

/** Ascending sort_order; rows with equal values keep the order of the read. */
export function displayOrder<R extends Ordered>(rows: readonly R[]): R[] {
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => a.row.sort_order - b.row.sort_order || a.index - b.index)
    .map((x) => x.row);
}

/** One past the last displayed row, or 0 for an empty list. */
export function nextSortOrder(displayed: readonly Ordered[]): number {
  const last = displayed[displayed.length - 1];
  return last === undefined ? 0 : last.sort_order + 1;
}

export interface SortOrderUpdate {
  id: string;
  sort_order: number;
}

/** The two updates that exchange a row with its neighbour; none when there is no neighbour. */
export function moveUpdates(displayed: readonly Ordered[], index: number, step: -1 | 1): SortOrderUpdate[] {
  const row = displayed[index];
  const neighbour = displayed[index + step];
  if (!row || !neighbour) return [];
  return [
    { id: row.id, sort_order: neighbour.sort_order },
    { id: neighbour.id, sort_order: row.sort_order },
  ];
}
