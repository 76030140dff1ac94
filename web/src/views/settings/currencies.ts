// The enabled-currency list: search over the offered rows, the two groups and the moves.
import type { Currency } from "../../backend/rows";

export type CurrencyRow = Pick<Currency, "code" | "symbol" | "display_name" | "is_popular">;

/** Blank text matches everything; otherwise the lower-cased text as typed, spaces included. */
export function matchesSearch(row: CurrencyRow, text: string): boolean {
  if (text.trim() === "") return true;
  const needle = text.toLowerCase();
  return (
    row.code.toLowerCase().includes(needle) ||
    row.display_name.toLowerCase().includes(needle) ||
    row.symbol.includes(needle)
  );
}

export interface CurrencyGroups<R extends CurrencyRow> {
  popular: R[];
  all: R[];
}

/** Rows not yet selected, split into popular and the rest, each in the read's order. */
export function availableGroups<R extends CurrencyRow>(
  rows: readonly R[],
  selected: readonly string[],
  search: string,
): CurrencyGroups<R> {
  const chosen = new Set(selected);
  const open = rows.filter((r) => !chosen.has(r.code) && matchesSearch(r, search));
  return { popular: open.filter((r) => r.is_popular), all: open.filter((r) => !r.is_popular) };
}

export function appendCode(list: readonly string[], code: string): string[] {
  return list.includes(code) ? [...list] : [...list, code];
}

export function removeCode(list: readonly string[], code: string): string[] {
  return list.filter((c) => c !== code);
}

/** Exchanges the code at `index` with its neighbour before (-1) or after (+1); out of range changes nothing. */
export function moveCode(list: readonly string[], index: number, step: -1 | 1): string[] {
  const other = index + step;
  const next = [...list];
  const a = next[index];
  const b = next[other];
  if (a === undefined || b === undefined) return next;
  next[index] = b;
  next[other] = a;
  return next;
}
