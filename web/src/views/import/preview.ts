// What an import will do, worked out before anything is written: each record read, its id, and
// whether it is new, already imported or a duplicate of an expense the user has.
import {
  duplicateKey,
  foldText,
  readRecord,
  rowId,
  type ImportOptions,
  type ImportRow,
  type ParsedFile,
  type Refusal,
} from "../../lib/importFile";

export type RowStatus = "add" | "present" | "duplicate";

export interface PreviewRow {
  row: ImportRow;
  id: string;
  status: RowStatus;
}

/** The expense a row's fee becomes when written on its own. */
export type FeeItem = (item: string) => string;

export interface Preview {
  rows: PreviewRow[];
  refused: Refusal[];
  counts: Record<RowStatus | "refused", number>;
  /** Distinct names in the order first met. */
  categoryNames: string[];
  walletNames: string[];
}

export interface ExistingExpense {
  id: string;
  date: string;
  amount: number | string;
  currency: string;
  item: string;
}

/** The user's expenses as the duplicate check looks them up. */
export interface ExistingIndex {
  ids: ReadonlySet<string>;
  keys: ReadonlySet<string>;
}

/**
 * Worked out once per read of the expense list, as soon as it arrives: with a large history it
 * costs more than reading the file, and the user is still choosing one.
 */
export function indexExisting(existing: readonly ExistingExpense[]): ExistingIndex {
  const keys = new Set<string>();
  for (const e of existing) keys.add(duplicateKey(e));
  return { ids: new Set(existing.map((e) => e.id)), keys };
}

function isIndex(existing: readonly ExistingExpense[] | ExistingIndex): existing is ExistingIndex {
  return !Array.isArray(existing);
}

export function buildPreview(
  parsed: ParsedFile,
  options: ImportOptions,
  fingerprint: Uint8Array,
  existing: readonly ExistingExpense[] | ExistingIndex,
  feeItem: FeeItem = (item) => `${item} (fee)`,
): Preview {
  const { ids: presentIds, keys: existingKeys } = isIndex(existing) ? existing : indexExisting(existing);
  const rows: PreviewRow[] = [];
  const refused: Refusal[] = [...parsed.broken];
  const counts = { add: 0, present: 0, duplicate: 0, refused: 0 };
  const categories = new Map<string, string>();
  const wallets = new Map<string, string>();
  const add = (row: ImportRow, id: string) => {
    // A row of this very file already saved counts as present, not as its own duplicate.
    const status: RowStatus = presentIds.has(id)
      ? "present"
      : existingKeys.has(duplicateKey(row))
        ? "duplicate"
        : "add";
    counts[status]++;
    rows.push({ row, id, status });
  };
  const trailer = summaryBlock(parsed, options);
  for (let index = 0; index < (trailer ?? parsed.records.length); index++) {
    const read = readRecord(parsed.records[index]!, options);
    if ("reason" in read) {
      refused.push(read);
      continue;
    }
    if (read.amount > 0) add(read, rowId(fingerprint, read.line));
    if (read.fee !== undefined) {
      const { fee, ...rest } = read;
      add({ ...rest, amount: fee, item: feeItem(read.item) }, rowId(fingerprint, read.line, 1));
    }
    if (read.category !== null)
      categories.set(foldText(read.category), categories.get(foldText(read.category)) ?? read.category);
    if (read.wallet !== null) wallets.set(foldText(read.wallet), wallets.get(foldText(read.wallet)) ?? read.wallet);
  }
  refused.sort((a, b) => a.line - b.line);
  counts.refused = refused.length;
  return { rows, refused, counts, categoryNames: [...categories.values()], walletNames: [...wallets.values()] };
}

/**
 * Where a closing block (balances, totals) after the rows starts, when none of it reads as an
 * expense; undefined when the file has none.
 */
function summaryBlock(parsed: ParsedFile, options: ImportOptions): number | undefined {
  const from = parsed.trailerFrom;
  if (from === undefined) return undefined;
  for (let i = from; i < parsed.records.length; i++)
    if (!("reason" in readRecord(parsed.records[i]!, options))) return undefined;
  return from;
}

/** "create", "none" or the id of an existing row. */
export type NameChoice = string;
export const CREATE = "create";
export const NONE = "none";

/** Each name's match among the user's rows, by folded name; unmatched names are created. */
export function matchNames(
  names: readonly string[],
  rows: readonly { id: string; name: string }[],
): Map<string, NameChoice> {
  const byName = new Map<string, string>();
  for (const row of rows) if (!byName.has(foldText(row.name))) byName.set(foldText(row.name), row.id);
  return new Map(names.map((name) => [name, byName.get(foldText(name)) ?? CREATE]));
}

/** The names that matched nothing, which the user maps or creates. */
export function unmatched(names: readonly string[], rows: readonly { id: string; name: string }[]): string[] {
  const known = new Set(rows.map((r) => foldText(r.name)));
  return names.filter((n) => !known.has(foldText(n)));
}

/** The rows to write: new ones, and duplicates only when the user keeps them. */
export function rowsToWrite(preview: Preview, keepDuplicates: boolean): PreviewRow[] {
  return preview.rows.filter((r) => r.status === "add" || (keepDuplicates && r.status === "duplicate"));
}
