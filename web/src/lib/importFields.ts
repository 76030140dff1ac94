// Which kind of file, which column is which, and each record to the expense it will become or
// the reason it cannot.
import type { CsvRecord, ParsedFile, Refusal } from "./importCsv";
import { EXPENSES_CSV_HEADER } from "./csv";
import { STATEMENT_MAPPING } from "./importStatement";

export const IMPORT_FIELDS = [
  "date",
  "amount",
  "debit",
  "credit",
  "fee",
  "currency",
  "item",
  "category",
  "wallet",
  "merchant",
  "note",
] as const;
export type ImportField = (typeof IMPORT_FIELDS)[number];
/** Which column (by index) feeds each field; a field without a column stays empty. */
export type ColumnMapping = Partial<Record<ImportField, number>>;

export type SourceKind = "quibra" | "homebank" | "firefly" | "generic" | "ofx" | "qif" | "camt";
export type DateOrder = "ymd" | "dmy" | "mdy";
/** Which sign marks money spent: bank files write spending negative. */
export type SpendingSign = "negative" | "positive";
export type DecimalMark = "." | ",";
/** A fee column's money: an expense of its own beside the row's, or added to it. */
export type FeeMode = "separate" | "add";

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
  if (header.join(",") === EXPENSES_CSV_HEADER.join(",")) return "quibra";
  const keys = header.map(headerKey);
  if (has(keys, "date", "payee", "memo", "amount", "category") && (has(keys, "paymode") || has(keys, "payment")))
    return "homebank";
  if (has(keys, "type", "amount", "currencycode", "description", "date", "destinationname")) return "firefly";
  return "generic";
}

// Header words each field answers to, in the four languages of the app and the usual bank words.
const FIELD_WORDS: Record<ImportField, readonly string[]> = {
  date: [
    "date",
    "bookingdate",
    "transactiondate",
    "completeddate",
    "postingdate",
    "posteddate",
    "valuedate",
    "fecha",
    "datum",
    "dateoperation",
    "التاريخ",
    "تاريخ",
  ],
  amount: ["amount", "montant", "importe", "sum", "value", "betrag", "umsatz", "المبلغ", "مبلغ"],
  debit: ["debit", "debito", "debits", "soll", "withdrawal", "withdrawals", "paidout", "moneyout", "cargo", "مدين"],
  credit: ["credit", "credito", "credits", "haben", "deposit", "deposits", "paidin", "moneyin", "abono", "دائن"],
  fee: ["fee", "fees", "frais", "comision", "commission", "gebuhr", "gebuhren", "رسوم"],
  currency: ["currency", "devise", "moneda", "currencycode", "العملة", "عملة"],
  item: [
    "item",
    "description",
    "libelle",
    "descripcion",
    "concepto",
    "memo",
    "details",
    "label",
    "verwendungszweck",
    "الوصف",
    "البند",
  ],
  category: ["category", "categorie", "categoria", "categoryname", "الفئة", "فئة"],
  wallet: ["wallet", "account", "compte", "cuenta", "portefeuille", "cartera", "المحفظة", "الحساب"],
  merchant: [
    "merchant",
    "payee",
    "commercant",
    "comercio",
    "beneficiaire",
    "beneficiario",
    "auftraggeber/begunstigter",
    "begunstigter/zahlungspflichtiger",
    "empfanger",
    "التاجر",
  ],
  note: ["note", "notes", "remarque", "nota", "comment", "ملاحظة"],
};

/** The columns each field comes from, by the header's words; each column feeds one field at most. */
export function guessMapping(header: readonly string[], kind: SourceKind): ColumnMapping {
  const keys = header.map(headerKey);
  const at = (name: string) => {
    const i = keys.indexOf(name);
    return i < 0 ? undefined : i;
  };
  if (kind === "ofx" || kind === "qif" || kind === "camt") return { ...STATEMENT_MAPPING };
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
  const bare = keys.map((key) => key.replace(/\(.*\)$/, ""));
  for (const field of IMPORT_FIELDS) {
    // The field's words in their order of preference: "Description" wins over a "Details" column
    // that stands before it (a US bank's debit-or-credit column).
    let i = -1;
    for (const word of FIELD_WORDS[field]) {
      i = keys.findIndex((key, index) => !used.has(index) && (key === word || bare[index] === word));
      if (i >= 0) break;
    }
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
  /** Where a fee column's money goes; "separate" unless chosen. */
  feeMode?: FeeMode;
}

export interface ImportRow {
  line: number;
  date: string;
  /** What the row itself spent; 0 when only its fee was spent. */
  amount: number;
  currency: string;
  item: string;
  category: string | null;
  wallet: string | null;
  merchant: string | null;
  note: string | null;
  /** Quibra's own files carry the dollar value stored at the first save. */
  amountUsd?: number | null;
  /** A fee to write as an expense of its own. */
  fee?: number;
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

/** An optional money cell: 0 when empty, null when it holds something that is no number. */
function moneyCell(fields: readonly string[], index: number | undefined, mark: DecimalMark): number | null {
  const text = cell(fields, index).trim();
  return text === "" ? 0 : readAmount(text, mark);
}

type Money = { spent: number; fee: number } | { reason: "badAmount" | "zeroAmount" | "income" };

/** What the row spent, from one signed amount or from debit and credit columns, and its fee. */
function moneyOf(fields: readonly string[], options: ImportOptions): Money {
  const { mapping, decimal } = options;
  const fee = mapping.fee === undefined ? 0 : moneyCell(fields, mapping.fee, decimal);
  if (fee === null) return { reason: "badAmount" };
  let spent: number;
  let isIncome = false;
  if (mapping.amount !== undefined || (mapping.debit === undefined && mapping.credit === undefined)) {
    const signed = readAmount(cell(fields, mapping.amount), decimal);
    if (signed === null) return { reason: "badAmount" };
    // Where a type column says "withdrawal", the sign says nothing more.
    const isSpending = options.typeColumn !== undefined || (options.spending === "negative" ? signed < 0 : signed > 0);
    spent = isSpending ? Math.abs(signed) : 0;
    isIncome = !isSpending && signed !== 0;
  } else {
    const debit = moneyCell(fields, mapping.debit, decimal);
    const credit = moneyCell(fields, mapping.credit, decimal);
    if (debit === null || credit === null) return { reason: "badAmount" };
    spent = Math.abs(debit);
    isIncome = spent === 0 && credit !== 0;
  }
  if (spent === 0 && fee === 0) return { reason: isIncome ? "income" : "zeroAmount" };
  return { spent, fee: Math.abs(fee) };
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
  const money = moneyOf(fields, options);
  if ("reason" in money) return { line, reason: money.reason };
  // Quibra's own texts come back exactly as they were saved, spaces included.
  const rawItem = cell(fields, mapping.item);
  const item = options.kind === "quibra" ? rawItem : rawItem.trim() || cell(fields, mapping.merchant).trim();
  if (item.trim() === "") return { line, reason: "noItem" };
  const currencyText = cell(fields, mapping.currency).trim();
  const currency = mapping.currency === undefined || currencyText === "" ? options.currency : currencyText;
  if (!CURRENCY_CODE.test(currency)) return { line, reason: "noCurrency" };
  const isAdded = options.feeMode === "add";
  const row: ImportRow = {
    line,
    date,
    // Kept to the four places the backend stores: 12.35 + 1.2 adds up to 13.549999999999999.
    amount: isAdded ? Math.round((money.spent + money.fee) * 10_000) / 10_000 : money.spent,
    currency: currency.toUpperCase(),
    item,
    category: optional(cell(fields, mapping.category).trim()),
    wallet: optional(cell(fields, mapping.wallet).trim()),
    merchant: optional(cell(fields, mapping.merchant)),
    note: optional(cell(fields, mapping.note)),
  };
  if (!isAdded && money.fee > 0) row.fee = money.fee;
  if (options.kind === "quibra") {
    const usd = cell(fields, 8);
    row.amountUsd = usd === "" ? null : readAmount(usd, ".");
  } else if ((options.kind === "homebank" || options.kind === "qif") && row.category) {
    // HomeBank and Quicken write the category as "Parent:Child"; the child is what a Quibra user names.
    row.category = row.category.split(":").pop()!.trim() || null;
  }
  return row;
}

/** The column of Firefly III's transaction type, which only its files have. */
export function typeColumnOf(header: readonly string[], kind: SourceKind): number | undefined {
  const at = header.map(headerKey).indexOf("type");
  return kind === "firefly" && at >= 0 ? at : undefined;
}

function moneyColumns(mapping: ColumnMapping): number[] {
  return [mapping.amount, mapping.debit, mapping.credit, mapping.fee].filter((i): i is number => i !== undefined);
}

/** The date orders the chosen date column allows. */
export function dateOrdersOf(records: readonly CsvRecord[], mapping: ColumnMapping): DateOrder[] {
  return dateOrders(records.map((r) => cell(r.fields, mapping.date)));
}

/** The decimal mark and spending sign the chosen money columns suggest. */
export function moneyDefaults(
  records: readonly CsvRecord[],
  mapping: ColumnMapping,
): { decimal: DecimalMark; spending: SpendingSign } {
  const columns = moneyColumns(mapping);
  const values = records.flatMap((r) => columns.map((c) => cell(r.fields, c)));
  const decimal = decimalMark(values);
  const amounts = records.map((r) => cell(r.fields, mapping.amount));
  // A file with any negative amount is a statement: spending is the negative side.
  const hasNegative = amounts.some((text) => (readAmount(text, decimal) ?? 0) < 0);
  return { decimal, spending: hasNegative ? "negative" : "positive" };
}

/** The defaults a file suggests: date order(s), decimal mark and which sign is spending. */
export function columnDefaults(
  records: readonly CsvRecord[],
  mapping: ColumnMapping,
): { orders: DateOrder[]; decimal: DecimalMark; spending: SpendingSign } {
  return { orders: dateOrdersOf(records, mapping), ...moneyDefaults(records, mapping) };
}

/** The currency a header names beside its amount, as "Betrag (EUR)" does. */
export function headerCurrency(header: readonly string[], mapping: ColumnMapping): string | null {
  for (const index of moneyColumns(mapping)) {
    const code = /\(([A-Za-z]{3})\)\s*$/.exec(header[index] ?? "")?.[1];
    if (code) return code.toUpperCase();
  }
  return null;
}

/** A choice that would read more of a column, offered when most of its values fail. */
export type ColumnHint =
  | { field: "date"; fix: { dateOrder: DateOrder } | null }
  | { field: "amount"; fix: { decimal: DecimalMark } | null }
  | { field: "spending"; fix: { spending: SpendingSign } };

const HINT_SAMPLE = 2000;

/**
 * Where most rows fail for one reason, the column behind it and the choice that reads the most of
 * it instead (null when no choice does: the column is likely the wrong one).
 */
export function columnHints(parsed: ParsedFile, options: ImportOptions): ColumnHint[] {
  const sample = parsed.records.slice(0, HINT_SAMPLE);
  if (sample.length === 0) return [];
  const tally = (change: Partial<ImportOptions>, reason: Refusal["reason"]) => {
    let n = 0;
    for (const record of sample) {
      const read = readRecord(record, { ...options, ...change });
      if ("reason" in read && read.reason === reason) n++;
    }
    return n;
  };
  const most = sample.length / 2;
  const hints: ColumnHint[] = [];
  const badDates = tally({}, "badDate");
  if (badDates > most && options.mapping.date !== undefined) {
    const better = (["ymd", "dmy", "mdy"] as const)
      .filter((order) => order !== options.dateOrder)
      .map((order) => ({ order, left: tally({ dateOrder: order }, "badDate") }))
      .sort((a, b) => a.left - b.left)[0]!;
    hints.push({ field: "date", fix: better.left < badDates / 2 ? { dateOrder: better.order } : null });
  }
  const badAmounts = tally({}, "badAmount");
  if (badAmounts > most) {
    const other: DecimalMark = options.decimal === "," ? "." : ",";
    const left = tally({ decimal: other }, "badAmount");
    hints.push({ field: "amount", fix: left < badAmounts / 2 ? { decimal: other } : null });
  }
  const income = tally({}, "income");
  if (income > most)
    hints.push({ field: "spending", fix: { spending: options.spending === "negative" ? "positive" : "negative" } });
  return hints;
}
