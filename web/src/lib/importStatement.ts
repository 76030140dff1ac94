// The table every statement format (OFX, QIF, CAMT.053) is read into, so that its transactions go
// through the same preview, duplicate check, ids and batches as a CSV file's rows.
import type { CsvRecord, ParsedFile } from "./importCsv";
import type { FileProblem } from "./importDecode";
import type { ColumnMapping } from "./importFields";

export const STATEMENT_HEADER = ["Date", "Amount", "Currency", "Description", "Payee", "Memo", "Category"];
export const STATEMENT_MAPPING: ColumnMapping = {
  date: 0,
  amount: 1,
  currency: 2,
  item: 3,
  merchant: 4,
  note: 5,
  category: 6,
};

export interface Transaction {
  /** The file line the transaction starts on. */
  line: number;
  date: string;
  /** Signed: spending is negative. */
  amount: string;
  currency: string;
  description: string;
  payee: string;
  memo: string;
  category: string;
}

export function statementTable(transactions: readonly Transaction[]): ParsedFile | { problem: FileProblem } {
  if (transactions.length === 0) return { problem: "noEntries" };
  const records: CsvRecord[] = transactions.map((t) => ({
    line: t.line,
    fields: [t.date, t.amount, t.currency, t.description, t.payee, t.memo, t.category],
  }));
  return { header: STATEMENT_HEADER, delimiter: ",", records, broken: [] };
}

/** The line of each place `pattern` (global) matches in the text, in order. */
export function linesOf(text: string, pattern: RegExp): number[] {
  const lines: number[] = [];
  let line = 1;
  let at = 0;
  for (const match of text.matchAll(pattern)) {
    for (let i = text.indexOf("\n", at); i !== -1 && i < match.index; i = text.indexOf("\n", i + 1)) line++;
    at = match.index;
    lines.push(line);
  }
  return lines;
}

/** Whether the text declares a document type, which could define entities that expand without end. */
export function declaresDoctype(text: string): boolean {
  return /<!DOCTYPE|<!ENTITY/i.test(text.slice(0, 64 * 1024));
}
