// A statement's text to records: where the header is, which separator, and each record with the
// file line it starts on. Every source format ends up in this shape, so that one preview serves all.
import Papa from "papaparse";
import type { FileProblem } from "./importDecode";

export type RefusalReason =
  | "fieldCount"
  | "badDate"
  | "badAmount"
  | "zeroAmount"
  | "income"
  | "noItem"
  | "noCurrency"
  | "unclosedQuote"
  | "notExpense";

export interface Refusal {
  line: number;
  reason: RefusalReason;
}

export interface CsvRecord {
  /** The file line the record starts on (1 = the first line of the file). */
  line: number;
  fields: string[];
}

export interface ParsedFile {
  header: string[];
  delimiter: string;
  records: CsvRecord[];
  /** Records Papa could not close (a quote left open), by line. */
  broken: Refusal[];
  /** The file line of the header (none for a statement format). */
  headerLine?: number;
  /**
   * Where the block after the file's last blank line starts among `records`: a bank's closing
   * balance or totals, ignored when none of it reads as an expense.
   */
  trailerFrom?: number;
  /** The file's first lines, for choosing the header by hand. */
  firstLines?: { line: number; text: string }[];
}

function countLineFeeds(text: string, from: number, to: number): number {
  let n = 0;
  for (let at = text.indexOf("\n", from); at !== -1 && at < to; at = text.indexOf("\n", at + 1)) n++;
  return n;
}

const YIELD_EVERY = 5000;
const DELIMITERS = [",", ";", "\t"] as const;
/** What the header is looked for in: a bank's preamble is a few dozen lines at most. */
const SAMPLE_CHARS = 64 * 1024;
const FIRST_LINES = 30;

/** The separator the header line uses most: comma, semicolon or tab (comma on a tie). */
export function headerDelimiter(text: string): string {
  const start = text.search(/\S/);
  const end = text.indexOf("\n", start);
  const line = text.slice(Math.max(0, start), end < 0 ? undefined : end);
  const counts = new Map<string, number>(DELIMITERS.map((d) => [d, 0]));
  let isQuoted = false;
  for (const ch of line) {
    if (ch === '"') isQuoted = !isQuoted;
    else if (!isQuoted && counts.has(ch)) counts.set(ch, counts.get(ch)! + 1);
  }
  let best = ",";
  for (const [ch, n] of counts) if (n > counts.get(best)!) best = ch;
  return best;
}

interface Shape {
  line: number;
  /** Fields in all, and up to the last one holding text. */
  fields: number;
  filled: number;
}

/** The shape of each non-blank record of the sample, quotes spanning lines kept together. */
function recordShapes(sample: string, delimiter: string): Shape[] {
  const shapes: Shape[] = [];
  let line = 1;
  let start = 1;
  let fields = 1;
  let filled = 0;
  let isQuoted = false;
  for (let i = 0; i < sample.length; i++) {
    const ch = sample[i];
    if (ch === '"') isQuoted = !isQuoted;
    else if (!isQuoted && ch === delimiter) fields++;
    if (ch === "\n" || (ch === "\r" && sample[i + 1] !== "\n")) {
      if (!isQuoted) {
        if (filled > 0) shapes.push({ line: start, fields, filled });
        fields = 1;
        filled = 0;
        start = line + 1;
      }
      line++;
    } else if (ch !== "\r" && ch !== " " && ch !== "\t" && ch !== delimiter) filled = fields;
  }
  if (filled > 0) shapes.push({ line: start, fields, filled });
  return shapes;
}

/** How many candidates are tried, and how many records after one are weighed. */
const HEADER_CANDIDATES = 60;
const HEADER_WINDOW = 200;

/**
 * The header's line and separator: the first record that most records after it fit (the same
 * field count, trailing empty fields aside), under the separator that most records agree on.
 * Lines about the account before it are skipped.
 */
export function findHeader(text: string): { line: number; delimiter: string } {
  const sample = text.slice(0, SAMPLE_CHARS);
  let best: { line: number; delimiter: string; support: number; fields: number } | null = null;
  for (const delimiter of DELIMITERS) {
    const shapes = recordShapes(sample, delimiter);
    for (let i = 0; i < Math.min(shapes.length, HEADER_CANDIDATES); i++) {
      const n = shapes[i]!.fields;
      if (n < 2) continue;
      const after = shapes.slice(i + 1, i + 1 + HEADER_WINDOW);
      const support = after.filter((s) => s.filled <= n && n <= s.fields).length;
      // A header with no row after it says nothing about its separator.
      if (support === 0 || support * 2 <= after.length) continue;
      if (!best || support > best.support || (support === best.support && n > best.fields))
        best = { line: shapes[i]!.line, delimiter, support, fields: n };
      break;
    }
  }
  if (best) return { line: best.line, delimiter: best.delimiter };
  return { line: 1, delimiter: headerDelimiter(text) };
}

function firstLines(text: string): { line: number; text: string }[] {
  const out: { line: number; text: string }[] = [];
  const lines = text.slice(0, SAMPLE_CHARS).split(/\r\n|\n|\r/, FIRST_LINES);
  lines.forEach((content, i) => {
    if (content.trim() !== "") out.push({ line: i + 1, text: content.slice(0, 120) });
  });
  return out;
}

/**
 * The header and records of the text, with the line each record starts on; records before the
 * header (found, or `choice.headerLine`) are skipped. The work pauses every few thousand records
 * so that the page keeps drawing; `onProgress` gets the share done (0..1).
 */
export function parseCsv(
  text: string,
  onProgress: (share: number) => void = () => {},
  signal?: AbortSignal,
  choice: { headerLine?: number } = {},
): Promise<ParsedFile | { problem: FileProblem }> {
  return new Promise((resolve, reject) => {
    let header: string[] | null = null;
    const found = findHeader(text);
    const { delimiter } = found;
    const headerLine = choice.headerLine ?? found.line;
    // The first line end is the file's: a lone carriage return inside a field stays text.
    const firstBreak = text.search(/\r\n|\n|\r/);
    const newline = firstBreak < 0 ? "\n" : text.startsWith("\r\n", firstBreak) ? "\r\n" : text[firstBreak]!;
    const records: CsvRecord[] = [];
    const broken: Refusal[] = [];
    let trailerFrom: number | undefined;
    let afterBlank = false;
    let cursor = 0;
    // Papa counts its cursor from where it last resumed, not from the start of the text.
    let resumedAt = 0;
    let line = 1;
    let seen = 0;
    let actualHeaderLine = headerLine;
    Papa.parse<string[]>(text, {
      delimiter,
      newline: newline as "\n",
      skipEmptyLines: false,
      step(result, parser) {
        const start = cursor;
        const end = resumedAt + result.meta.cursor;
        // Leading line feeds belong to empty lines before the record.
        let first = start;
        // Line feeds between the previous record and this one: two or more leave a blank line.
        let breaks = start > 0 && text[start - 1] === "\n" ? 1 : 0;
        while (first < end && (text[first] === "\n" || text[first] === "\r")) {
          if (text[first] === "\n") {
            line++;
            breaks++;
          }
          first++;
        }
        const recordLine = line;
        line += countLineFeeds(text, first, end);
        cursor = end;
        const fields = result.data;
        const isBlank = fields.length === 1 && fields[0]!.trim() === "";
        if (header !== null && !isBlank && (breaks >= 2 || afterBlank) && records.length > 0)
          trailerFrom = records.length;
        afterBlank = isBlank;
        if (header === null) {
          if (!isBlank && recordLine >= headerLine) {
            header = fields.map((f) => f.trim());
            actualHeaderLine = recordLine;
          }
        } else if (isBlank) {
          // A blank line: what follows it may be a closing block.
        } else if (result.errors.some((e) => e.code === "MissingQuotes")) {
          broken.push({ line: recordLine, reason: "unclosedQuote" });
        } else {
          records.push({ line: recordLine, fields });
        }
        if (++seen % YIELD_EVERY === 0) {
          parser.pause();
          resumedAt = end;
          onProgress(end / text.length);
          setTimeout(() => {
            if (signal?.aborted) {
              parser.abort();
              reject(signal.reason);
            } else parser.resume();
          }, 0);
        }
      },
      complete() {
        onProgress(1);
        if (header === null || header.every((h) => h === "")) resolve({ problem: "noHeader" });
        else
          resolve({
            header,
            delimiter,
            records,
            broken,
            headerLine: actualHeaderLine,
            trailerFrom,
            firstLines: firstLines(text),
          });
      },
    });
  });
}
