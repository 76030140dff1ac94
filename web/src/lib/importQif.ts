// Quicken Interchange Format, which older apps and banks still write. No library reads it well,
// so this is our own reader: one field per line, its letter first, "^" ending each transaction.
import type { ParsedFile } from "./importCsv";
import type { FileProblem } from "./importDecode";
import { statementTable, type Transaction } from "./importStatement";

export function isQif(text: string): boolean {
  return /^\s*!(Type|Account|Option|Clear)\b/i.test(text.slice(0, 1024));
}

/** Sections whose entries are money in and out of an account (not investments, memorised lists, ...). */
const CASH_TYPES = new Set(["bank", "cash", "ccard", "oth a", "oth l"]);

/**
 * "03/02'26", "3/ 5'26" and "03.02.2026" to separators the date reader knows; the order (month
 * first in Quicken's own files) is left to the date column's choice.
 */
export function qifDate(raw: string): string {
  return raw
    .trim()
    .replace(/\s+/g, "")
    .replace(/'/g, "/")
    .replace(/^(\d{1,2})[/.-](\d{1,2})[/.-](\d{1,4})$/, (_, a: string, b: string, y: string) => `${a}/${b}/${y}`);
}

export function readQif(source: string): ParsedFile | { problem: FileProblem } {
  const lines = source.split(/\r\n|\n|\r/);
  const transactions: Transaction[] = [];
  let section = "";
  let current: Transaction | null = null;
  let sawEnd = true;
  const begin = (line: number): Transaction => ({
    line,
    date: "",
    amount: "",
    currency: "",
    description: "",
    payee: "",
    memo: "",
    category: "",
  });
  for (let index = 0; index < lines.length; index++) {
    const line = lines[index]!.trimEnd();
    if (line.trim() === "") continue;
    if (line.startsWith("!")) {
      const type = /^!Type:(.*)$/i.exec(line)?.[1];
      section = type !== undefined ? type.trim().toLowerCase() : line.toLowerCase();
      current = null;
      continue;
    }
    if (!CASH_TYPES.has(section)) continue;
    if (line.startsWith("^")) {
      if (current) transactions.push(current);
      current = null;
      sawEnd = true;
      continue;
    }
    current ??= begin(index + 1);
    sawEnd = false;
    const value = line.slice(1).trim();
    switch (line[0]) {
      case "D":
        current.date = qifDate(value);
        break;
      case "T":
        current.amount = value;
        break;
      case "U":
        current.amount ||= value;
        break;
      case "P":
        current.payee = value;
        break;
      case "M":
        current.memo = value;
        break;
      case "L":
        // "[Savings]" is a transfer to another account, not a category.
        current.category = /^\[.*\]$/.test(value) ? "" : value.split("/")[0]!;
        break;
      case "S":
        current.category ||= /^\[.*\]$/.test(value) ? "" : value;
        break;
    }
  }
  // A last transaction without its "^" is a file cut short.
  if (!sawEnd && current) return { problem: "truncated" };
  for (const t of transactions) {
    t.description = t.memo || t.payee;
    if (t.description === t.memo) t.memo = "";
  }
  return statementTable(transactions);
}
