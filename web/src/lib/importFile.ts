// Reading an expenses file from Quibra, another budgeting app or a bank: its bytes to text, the
// text to records, and each record to the expense it will become or the reason it cannot.
import Papa from "papaparse";
import { foldText } from "./foldText";
import { plainDecimal } from "./money";

/** Larger files are refused before they are read: about half a million rows. */
export const IMPORT_MAX_BYTES = 50 * 1024 * 1024;

export const IMPORT_FIELDS = ["date", "amount", "currency", "item", "category", "wallet", "merchant", "note"] as const;
export type ImportField = (typeof IMPORT_FIELDS)[number];
/** Which column (by index) feeds each field; a field without a column stays empty. */
export type ColumnMapping = Partial<Record<ImportField, number>>;

export type SourceKind = "quibra" | "homebank" | "firefly" | "generic";
export type DateOrder = "ymd" | "dmy" | "mdy";
/** Which sign marks money spent: bank files write spending negative. */
export type SpendingSign = "negative" | "positive";
export type DecimalMark = "." | ",";

export type FileProblem = "empty" | "tooLarge" | "binary" | "noHeader";

export type RefusalReason =
  "fieldCount" | "badDate" | "badAmount" | "income" | "noItem" | "noCurrency" | "unclosedQuote" | "notExpense";

export interface Refusal {
  line: number;
  reason: RefusalReason;
}

export interface CsvRecord {
  /** The file line (1 = the header) the record starts on. */
  line: number;
  fields: string[];
}

export interface ParsedFile {
  header: string[];
  delimiter: string;
  records: CsvRecord[];
  /** Records Papa could not close (a quote left open), by line. */
  broken: Refusal[];
}

// ---------------------------------------------------------------------------------------------
// Bytes to text

const UTF8_BOM = [0xef, 0xbb, 0xbf];

function startsWith(bytes: Uint8Array, prefix: readonly number[]): boolean {
  return prefix.every((b, i) => bytes[i] === b);
}

/** UTF-16 without a mark: one byte of every pair is mostly zero in Latin text. */
function guessUtf16(bytes: Uint8Array): "utf-16le" | "utf-16be" | null {
  const n = Math.min(bytes.length - (bytes.length % 2), 4096);
  if (n < 4) return null;
  let evenZeros = 0;
  let oddZeros = 0;
  for (let i = 0; i < n; i += 2) {
    if (bytes[i] === 0) evenZeros++;
    if (bytes[i + 1] === 0) oddZeros++;
  }
  const pairs = n / 2;
  if (oddZeros > pairs * 0.4 && evenZeros < pairs * 0.05) return "utf-16le";
  if (evenZeros > pairs * 0.4 && oddZeros < pairs * 0.05) return "utf-16be";
  return null;
}

/** Control characters other than tab, line feed, carriage return and form feed. */
function looksBinary(text: string): boolean {
  const sample = text.slice(0, 65536);
  let odd = 0;
  for (let i = 0; i < sample.length; i++) {
    const c = sample.charCodeAt(i);
    if (c === 0) return true;
    if ((c < 32 && c !== 9 && c !== 10 && c !== 13 && c !== 12) || c === 0xfffd) odd++;
  }
  return odd > sample.length * 0.01;
}

export type DecodedText = { text: string; encoding: string } | { problem: FileProblem };

/** The file's text: a byte-order mark decides, else UTF-16 by its zeros, else UTF-8, else Windows-1252. */
export function decodeBytes(bytes: Uint8Array): DecodedText {
  if (bytes.length > IMPORT_MAX_BYTES) return { problem: "tooLarge" };
  let encoding: string;
  let body = bytes;
  if (startsWith(bytes, UTF8_BOM)) {
    encoding = "utf-8";
    body = bytes.subarray(3);
  } else if (startsWith(bytes, [0xff, 0xfe])) {
    encoding = "utf-16le";
    body = bytes.subarray(2);
  } else if (startsWith(bytes, [0xfe, 0xff])) {
    encoding = "utf-16be";
    body = bytes.subarray(2);
  } else {
    encoding = guessUtf16(bytes) ?? "utf-8";
  }
  let text: string;
  if (encoding === "utf-8") {
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(body);
    } catch {
      encoding = "windows-1252";
      text = new TextDecoder("windows-1252").decode(body);
    }
  } else {
    text = new TextDecoder(encoding).decode(body);
  }
  if (text.trim() === "") return { problem: "empty" };
  if (looksBinary(text)) return { problem: "binary" };
  return { text, encoding };
}

// ---------------------------------------------------------------------------------------------
// Text to records

function countLineFeeds(text: string, from: number, to: number): number {
  let n = 0;
  for (let at = text.indexOf("\n", from); at !== -1 && at < to; at = text.indexOf("\n", at + 1)) n++;
  return n;
}

const YIELD_EVERY = 5000;

/** The separator the header line uses most: comma, semicolon or tab (comma on a tie). */
export function headerDelimiter(text: string): string {
  const start = text.search(/\S/);
  const end = text.indexOf("\n", start);
  const line = text.slice(Math.max(0, start), end < 0 ? undefined : end);
  const counts = new Map([
    [",", 0],
    [";", 0],
    ["\t", 0],
  ]);
  let isQuoted = false;
  for (const ch of line) {
    if (ch === '"') isQuoted = !isQuoted;
    else if (!isQuoted && counts.has(ch)) counts.set(ch, counts.get(ch)! + 1);
  }
  let best = ",";
  for (const [ch, n] of counts) if (n > counts.get(best)!) best = ch;
  return best;
}

/**
 * The header and records of the text, with the line each record starts on. The work pauses every
 * few thousand records so that the page keeps drawing; `onProgress` gets the share done (0..1).
 */
export function parseCsv(
  text: string,
  onProgress: (share: number) => void = () => {},
  signal?: AbortSignal,
): Promise<ParsedFile | { problem: FileProblem }> {
  return new Promise((resolve, reject) => {
    let header: string[] | null = null;
    const delimiter = headerDelimiter(text);
    // The header's line end is the file's: a lone carriage return inside a field stays text.
    const firstBreak = text.search(/\r\n|\n|\r/);
    const newline = firstBreak < 0 ? "\n" : text.startsWith("\r\n", firstBreak) ? "\r\n" : text[firstBreak]!;
    const records: CsvRecord[] = [];
    const broken: Refusal[] = [];
    let cursor = 0;
    // Papa counts its cursor from where it last resumed, not from the start of the text.
    let resumedAt = 0;
    let line = 1;
    let seen = 0;
    Papa.parse<string[]>(text, {
      delimiter,
      newline: newline as "\n",
      skipEmptyLines: false,
      step(result, parser) {
        const start = cursor;
        const end = resumedAt + result.meta.cursor;
        // Leading line feeds belong to empty lines before the record.
        let first = start;
        while (first < end && (text[first] === "\n" || text[first] === "\r")) {
          if (text[first] === "\n") line++;
          first++;
        }
        const recordLine = line;
        line += countLineFeeds(text, first, end);
        cursor = end;
        const fields = result.data;
        const isBlank = fields.length === 1 && fields[0]!.trim() === "";
        if (header === null) {
          if (isBlank) return;
          header = fields.map((f) => f.trim());
        } else if (result.errors.some((e) => e.code === "MissingQuotes")) {
          broken.push({ line: recordLine, reason: "unclosedQuote" });
        } else if (!isBlank) {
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
        else resolve({ header, delimiter, records, broken });
      },
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Which kind of file, and which column is which

const QUIBRA_HEADER = "Date,Item,Amount,Currency,Category,Wallet,Merchant,Note,Amount (USD)";

/** Lower case, no accents, no spaces, dashes or underscores: "Montant (€)" reads "montant(€)". */
export function headerKey(name: string): string {
  return name
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[\s_\-.]+/g, "");
}

function has(keys: readonly string[], ...wanted: string[]): boolean {
  return wanted.every((w) => keys.includes(w));
}

export function sourceKind(header: readonly string[]): SourceKind {
  if (header.join(",") === QUIBRA_HEADER) return "quibra";
  const keys = header.map(headerKey);
  if (has(keys, "date", "payee", "memo", "amount", "category") && (has(keys, "paymode") || has(keys, "payment")))
    return "homebank";
  if (has(keys, "type", "amount", "currencycode", "description", "date", "destinationname")) return "firefly";
  return "generic";
}

// Header words each field answers to, in the four languages of the app and the usual bank words.
const FIELD_WORDS: Record<ImportField, readonly string[]> = {
  date: ["date", "bookingdate", "transactiondate", "valuedate", "fecha", "datum", "dateoperation", "التاريخ", "تاريخ"],
  amount: ["amount", "montant", "importe", "sum", "value", "betrag", "المبلغ", "مبلغ", "debit", "debito"],
  currency: ["currency", "devise", "moneda", "currencycode", "العملة", "عملة"],
  item: ["item", "description", "libelle", "descripcion", "concepto", "memo", "details", "label", "الوصف", "البند"],
  category: ["category", "categorie", "categoria", "categoryname", "الفئة", "فئة"],
  wallet: ["wallet", "account", "compte", "cuenta", "portefeuille", "cartera", "المحفظة", "الحساب"],
  merchant: ["merchant", "payee", "commercant", "comercio", "beneficiaire", "beneficiario", "التاجر"],
  note: ["note", "notes", "remarque", "nota", "comment", "ملاحظة"],
};

/** The columns each field comes from, by the header's words; each column feeds one field at most. */
export function guessMapping(header: readonly string[], kind: SourceKind): ColumnMapping {
  const keys = header.map(headerKey);
  const at = (name: string) => {
    const i = keys.indexOf(name);
    return i < 0 ? undefined : i;
  };
  if (kind === "quibra") {
    return { date: 0, item: 1, amount: 2, currency: 3, category: 4, wallet: 5, merchant: 6, note: 7 };
  }
  if (kind === "homebank") {
    // HomeBank's memo is the description; its "info" is a cheque or reference number.
    return {
      date: at("date"),
      amount: at("amount"),
      item: at("memo"),
      merchant: at("payee"),
      category: at("category"),
      wallet: at("account"),
    };
  }
  if (kind === "firefly") {
    return {
      date: at("date"),
      amount: at("amount"),
      currency: at("currencycode"),
      item: at("description"),
      merchant: at("destinationname"),
      category: at("category") ?? at("categoryname"),
      wallet: at("sourcename"),
      note: at("notes"),
    };
  }
  const mapping: ColumnMapping = {};
  const used = new Set<number>();
  for (const field of IMPORT_FIELDS) {
    const i = keys.findIndex((key, index) => !used.has(index) && FIELD_WORDS[field].includes(key));
    if (i >= 0) {
      mapping[field] = i;
      used.add(i);
    }
  }
  return mapping;
}

// ---------------------------------------------------------------------------------------------
// Values

const DATE_PARTS = /^(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,4})(?:[ T].*)?$/;

/**
 * The orders the whole column allows; more than one means the user must choose. Dates that open
 * with a four-digit year read one way only and leave the choice to the others.
 */
export function dateOrders(values: Iterable<string>): DateOrder[] {
  let canDmy = true;
  let canMdy = true;
  let canYmd = true;
  let isOpen = false;
  for (const value of values) {
    const m = DATE_PARTS.exec(value.trim());
    if (!m || m[1]!.length === 4) continue;
    isOpen = true;
    const [a, b, c] = [Number(m[1]), Number(m[2]), Number(m[3])];
    const yearLast = m[3]!.length === 2 || m[3]!.length === 4;
    if (m[1]!.length !== 2 || b > 12 || c > 31 || m[3]!.length > 2) canYmd = false;
    if (a > 31 || b > 12 || !yearLast) canDmy = false;
    if (a > 12 || b > 31 || !yearLast) canMdy = false;
  }
  if (!isOpen) return ["ymd"];
  const orders: DateOrder[] = [];
  if (canYmd) orders.push("ymd");
  if (canDmy) orders.push("dmy");
  if (canMdy) orders.push("mdy");
  // Nothing fits every row: the user picks, and the rows that fit no order are refused.
  return orders.length > 0 ? orders : ["dmy", "mdy"];
}

function fullYear(year: number, digits: number): number {
  if (digits > 2) return year;
  return year < 70 ? 2000 + year : 1900 + year;
}

/** "YYYY-MM-DD", or null for text that is no real day in the given order (31/02 is none). */
export function readDate(text: string, order: DateOrder): string | null {
  const trimmed = text.trim();
  const m = DATE_PARTS.exec(trimmed);
  if (!m) return null;
  const [a, b, c] = [m[1]!, m[2]!, m[3]!];
  let year: number;
  let month: number;
  let day: number;
  if (a.length === 4 || order === "ymd") {
    if (a.length !== 4 && a.length !== 2) return null;
    [year, month, day] = [fullYear(Number(a), a.length), Number(b), Number(c)];
  } else {
    if (c.length !== 4 && c.length !== 2) return null;
    year = fullYear(Number(c), c.length);
    [day, month] = order === "dmy" ? [Number(a), Number(b)] : [Number(b), Number(a)];
  }
  if (month < 1 || month > 12 || day < 1 || year < 1000 || year > 9999) return null;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (day > days) return null;
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

const SPACES = /[\s\u00a0\u202f']/g;
const AMOUNT_SHAPE = /^[+-]?\d[\d.,]*$/;

/** The decimal mark of a column: a comma where some value shows it can only be one. */
export function decimalMark(values: Iterable<string>): DecimalMark {
  let commaVotes = 0;
  let pointVotes = 0;
  for (const raw of values) {
    const text = raw.replace(SPACES, "").replace(/^\(|\)$/g, "");
    const lastComma = text.lastIndexOf(",");
    const lastPoint = text.lastIndexOf(".");
    if (lastComma >= 0 && lastPoint >= 0) {
      if (lastComma > lastPoint) commaVotes++;
      else pointVotes++;
    } else if (lastComma >= 0) {
      // "12,50" is a decimal comma, "1,234,567" grouping; "1,234" could be either.
      if (text.indexOf(",") !== lastComma) pointVotes++;
      else if (text.length - lastComma - 1 !== 3) commaVotes++;
    } else if (lastPoint >= 0) {
      if (text.indexOf(".") !== lastPoint) commaVotes++;
      else if (text.length - lastPoint - 1 !== 3) pointVotes++;
    }
  }
  return commaVotes > pointVotes ? "," : ".";
}

/** The signed number the text holds, or null: no exponents, no infinity, grouping allowed. */
export function readAmount(raw: string, mark: DecimalMark): number | null {
  let text = raw.replace(SPACES, "");
  let negative = false;
  if (/^\(.*\)$/.test(text)) {
    negative = true;
    text = text.slice(1, -1);
  }
  // A trailing minus, as some banks write it.
  if (/^\d.*-$/.test(text)) {
    negative = true;
    text = text.slice(0, -1);
  }
  if (!AMOUNT_SHAPE.test(text)) return null;
  const group = mark === "," ? "." : ",";
  const [whole, fraction, extra] = text.split(mark);
  if (extra !== undefined) return null;
  const digits = whole!.replace(/^[+-]/, "");
  const groups = digits.split(group);
  if (groups.length > 1 && (groups[0] === "" || groups.slice(1).some((g) => g.length !== 3))) return null;
  if (fraction !== undefined && !/^\d+$/.test(fraction)) return null;
  const value = Number(`${whole!.startsWith("-") ? "-" : ""}${groups.join("")}${fraction ? `.${fraction}` : ""}`);
  if (!Number.isFinite(value)) return null;
  return negative ? -value : value;
}

// ---------------------------------------------------------------------------------------------
// Records to expenses

export interface ImportOptions {
  kind: SourceKind;
  mapping: ColumnMapping;
  dateOrder: DateOrder;
  decimal: DecimalMark;
  spending: SpendingSign;
  /** The currency of rows whose file gives none. */
  currency: string;
  headerLength: number;
  /** Firefly III lists deposits and transfers beside withdrawals: the column saying which. */
  typeColumn?: number;
}

export interface ImportRow {
  line: number;
  date: string;
  amount: number;
  currency: string;
  item: string;
  category: string | null;
  wallet: string | null;
  merchant: string | null;
  note: string | null;
  /** Quibra's own files carry the dollar value stored at the first save. */
  amountUsd?: number | null;
}

const CURRENCY_CODE = /^[A-Za-z]{3}$/;

function cell(fields: readonly string[], index: number | undefined): string {
  return index === undefined ? "" : (fields[index] ?? "");
}

function optional(text: string): string | null {
  return text === "" ? null : text;
}

/** Extra fields past the header are tolerated only when they are empty (a trailing separator). */
function fieldCountFits(fields: readonly string[], headerLength: number): boolean {
  if (fields.length === headerLength) return true;
  if (fields.length > headerLength) return fields.slice(headerLength).every((f) => f.trim() === "");
  return false;
}

/** The expense a record becomes, or why it cannot become one. */
export function readRecord(record: CsvRecord, options: ImportOptions): ImportRow | Refusal {
  const { fields, line } = record;
  const { mapping } = options;
  if (!fieldCountFits(fields, options.headerLength)) return { line, reason: "fieldCount" };
  if (options.typeColumn !== undefined && (fields[options.typeColumn] ?? "").trim().toLowerCase() !== "withdrawal")
    return { line, reason: "notExpense" };
  const date = readDate(cell(fields, mapping.date), options.dateOrder);
  if (date === null) return { line, reason: "badDate" };
  const signed = readAmount(cell(fields, mapping.amount), options.decimal);
  if (signed === null || signed === 0) return { line, reason: "badAmount" };
  // Where a type column says "withdrawal", the sign says nothing more.
  const isSpending = options.typeColumn !== undefined || (options.spending === "negative" ? signed < 0 : signed > 0);
  if (!isSpending) return { line, reason: "income" };
  // Quibra's own texts come back exactly as they were saved, spaces included.
  const rawItem = cell(fields, mapping.item);
  const item = options.kind === "quibra" ? rawItem : rawItem.trim() || cell(fields, mapping.merchant).trim();
  if (item.trim() === "") return { line, reason: "noItem" };
  const currencyText = cell(fields, mapping.currency).trim();
  const currency = mapping.currency === undefined || currencyText === "" ? options.currency : currencyText;
  if (!CURRENCY_CODE.test(currency)) return { line, reason: "noCurrency" };
  const row: ImportRow = {
    line,
    date,
    amount: Math.abs(signed),
    currency: currency.toUpperCase(),
    item,
    category: optional(cell(fields, mapping.category).trim()),
    wallet: optional(cell(fields, mapping.wallet).trim()),
    merchant: optional(cell(fields, mapping.merchant)),
    note: optional(cell(fields, mapping.note)),
  };
  if (options.kind === "quibra") {
    const usd = cell(fields, 8);
    row.amountUsd = usd === "" ? null : readAmount(usd, ".");
  } else if (options.kind === "homebank" && row.category) {
    // HomeBank writes the category as "Parent:Child"; the child is what a Quibra user names.
    row.category = row.category.split(":").pop()!.trim() || null;
  }
  return row;
}

/** The column of Firefly III's transaction type, which only its files have. */
export function typeColumnOf(header: readonly string[], kind: SourceKind): number | undefined {
  const at = header.map(headerKey).indexOf("type");
  return kind === "firefly" && at >= 0 ? at : undefined;
}

/** The defaults a file suggests: date order(s), decimal mark and which sign is spending. */
export function columnDefaults(
  records: readonly CsvRecord[],
  mapping: ColumnMapping,
): { orders: DateOrder[]; decimal: DecimalMark; spending: SpendingSign } {
  const dates = records.map((r) => cell(r.fields, mapping.date));
  const amounts = records.map((r) => cell(r.fields, mapping.amount));
  const decimal = decimalMark(amounts);
  // A file with any negative amount is a statement: spending is the negative side.
  const hasNegative = amounts.some((text) => (readAmount(text, decimal) ?? 0) < 0);
  return { orders: dateOrders(dates), decimal, spending: hasNegative ? "negative" : "positive" };
}

// ---------------------------------------------------------------------------------------------
// Names, duplicates and ids

export { foldText };

/** What makes two expenses "the same": date, amount, currency and description. */
export function duplicateKey(row: { date: string; amount: number | string; currency: string; item: string }): string {
  return `${row.date}|${plainDecimal(row.amount)}|${row.currency.toUpperCase()}|${foldText(row.item)}`;
}

/** A hex digest of the user and the file; every row id of the file derives from it. */
export async function fileFingerprint(userId: string, bytes: Uint8Array): Promise<Uint8Array> {
  const user = new TextEncoder().encode(`${userId}\n`);
  const whole = new Uint8Array(user.length + bytes.length);
  whole.set(user);
  whole.set(bytes, user.length);
  return new Uint8Array(await crypto.subtle.digest("SHA-256", whole));
}

/**
 * The id of the row that starts on `line`: twelve bytes of the fingerprint and the line number,
 * marked as a version-8 UUID. The same user importing the same file gets the same ids again.
 */
export function rowId(fingerprint: Uint8Array, line: number): string {
  const bytes = new Uint8Array(16);
  bytes.set(fingerprint.subarray(0, 12));
  new DataView(bytes.buffer).setUint32(12, line);
  bytes[6] = (bytes[6]! & 0x0f) | 0x80;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
