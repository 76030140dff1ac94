import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  columnHints,
  decodeBytes,
  findHeader,
  guessMapping,
  moneyDefaults,
  parseCsv,
  readTable,
  dateOrdersOf,
  sourceKind,
  type ImportOptions,
  type ParsedFile,
} from "../../lib/importFile";
import { qifDate, readQif } from "../../lib/importQif";
import { buildPreview } from "./preview";

const fixture = (name: string) =>
  new Uint8Array(readFileSync(join(import.meta.dirname, "../../../tests/fixtures/import", name)));

function text(name: string): string {
  const decoded = decodeBytes(fixture(name));
  if ("problem" in decoded) throw new Error(decoded.problem);
  return decoded.text;
}

async function table(name: string): Promise<ParsedFile> {
  const read = await readTable(text(name));
  if ("problem" in read) throw new Error(read.problem);
  return read.parsed;
}

/** What each record reads as, with the options a user would end up with. */
function readAll(parsed: ParsedFile, change: Partial<ImportOptions>) {
  const kind = change.kind ?? sourceKind(parsed.header);
  const options: ImportOptions = {
    kind,
    mapping: guessMapping(parsed.header, kind),
    dateOrder: "ymd",
    decimal: ".",
    spending: "negative",
    currency: "EUR",
    headerLength: parsed.header.length,
    ...change,
  };
  return buildPreview(parsed, options, new Uint8Array(32), []);
}

describe("the header found, not assumed", () => {
  it.each([
    ["a German bank's preamble", text("bank-de.csv"), 7, ";"],
    ["a plain file", "Date,Item,Amount\n2026-01-01,Taxi,5\n2026-01-02,Bus,2", 1, ","],
    ["a note over two lines", 'Date,Item,Note\n2026-01-01,Taxi,"a\nb"\n2026-01-02,Bus,c\n2026-01-03,Tram,d', 1, ","],
    ["rows ending in a separator the header lacks", "Date;Item;Amount\n2026-01-01;Taxi;5;\n2026-01-02;Bus;2;", 1, ";"],
    [
      "rows whose last columns are empty",
      "Date,Item,Amount,Note\n2026-01-01,Taxi,5,\n2026-01-02,Bus,2,\n2026-01-03,Tram,1,x",
      1,
      ",",
    ],
    [
      "semicolons with unquoted decimal commas",
      "Date;Item;Amount\n01/02/2026;Café;-4,20\n02/02/2026;Bus;-1,50",
      1,
      ";",
    ],
    [
      "tabs below two lines about the account",
      "Account\t123\nOwner: Sam\nDate\tItem\tAmount\tBalance\n2026-01-01\tTaxi\t5\t1\n2026-01-02\tBus\t2\t3",
      3,
      "\t",
    ],
  ])("finds it in %s", (_name, content, line, delimiter) => {
    expect(findHeader(content)).toEqual({ line, delimiter });
  });

  it("reads the UTF-16 copy of a statement like its UTF-8 one, and ignores the closing balance", async () => {
    const utf8 = await table("bank-de.csv");
    const utf16 = await table("bank-de-utf16.csv");
    expect(utf16).toEqual(utf8);
    expect(utf8.header[0]).toBe("Buchungstag");
    expect(utf8.headerLine).toBe(7);
    // "Buchungstag" is no date word: the user picks the column, and its order is read again.
    const mapping = guessMapping(utf8.header, "generic");
    expect(mapping.date).toBeUndefined();
    expect(dateOrdersOf(utf8.records, { ...mapping, date: 0 })).toEqual(["dmy"]);
    expect(moneyDefaults(utf8.records, mapping)).toEqual({ decimal: ",", spending: "negative" });
    const preview = readAll(utf8, { mapping: { ...mapping, date: 0 }, dateOrder: "dmy", decimal: "," });
    expect(preview.rows.map((r) => [r.row.date, r.row.item, r.row.amount, r.row.merchant])).toEqual([
      ["2026-02-02", "Brötchen und Kaffee", 7.85, "Bäckerei Müller"],
      ["2026-02-13", "Wocheneinkauf", 1234.56, "REWE Markt GmbH"],
      ["2026-02-27", "Strom; Abschlag", 64, "Stadtwerke"],
    ]);
    // The salary is income; the "Kontostand" line after the blank line is no row at all.
    expect(preview.refused).toEqual([{ line: 10, reason: "income" }]);
  });

  it("takes a header line the user picks, skipping what is above it", async () => {
    const parsed = await parseCsv("Report\nDate,Item,Amount\nA,B,C\n2026-01-01,Taxi,5", undefined, undefined, {
      headerLine: 3,
    });
    expect(parsed).toMatchObject({ header: ["A", "B", "C"], headerLine: 3, records: [{ line: 4 }] });
  });
});

describe("split money columns", () => {
  it("reads debit and credit columns: debits are spent, credits are income", async () => {
    const parsed = await table("debit-credit.csv");
    const mapping = guessMapping(parsed.header, "generic");
    expect(mapping).toMatchObject({ date: 0, item: 1, debit: 2, credit: 3 });
    expect(mapping.amount).toBeUndefined();
    const preview = readAll(parsed, { mapping, dateOrder: "dmy" });
    expect(preview.rows.map((r) => [r.row.date, r.row.amount])).toEqual([
      ["2026-01-03", 23.4],
      ["2026-01-04", 1150],
      ["2026-01-07", 5.95],
    ]);
    expect(preview.refused).toEqual([{ line: 4, reason: "income" }]);
  });

  it.each([
    [
      "separate",
      [
        ["Uber", 14.2],
        ["Exchanged to USD (fee)", 1.5],
        ["Cash at Gare du Nord", 100],
        ["Cash at Gare du Nord (fee)", 2],
      ],
    ],
    [
      "add",
      [
        ["Uber", 14.2],
        ["Exchanged to USD", 1.5],
        ["Cash at Gare du Nord", 102],
      ],
    ],
  ] as const)("writes a fee column's money %s, a zero amount with a fee included", async (feeMode, expected) => {
    const parsed = await table("fee.csv");
    const mapping = guessMapping(parsed.header, "generic");
    expect(mapping).toMatchObject({ amount: 5, fee: 6, currency: 7, item: 4 });
    const preview = readAll(parsed, { mapping: { ...mapping, date: 3 }, feeMode });
    expect(preview.rows.map((r) => [r.row.item, r.row.amount])).toEqual(expected);
    // The top-up is money received; nothing is refused as "not a number".
    expect(preview.refused).toEqual([{ line: 5, reason: "income" }]);
    expect(new Set(preview.rows.map((r) => r.id)).size).toBe(preview.rows.length);
  });
});

describe("hints when most of a chosen column fails", () => {
  const records = (values: string[][]) => values.map((fields, i) => ({ line: i + 2, fields }));
  const base: ImportOptions = {
    kind: "generic",
    mapping: { date: 0, item: 1, amount: 2 },
    dateOrder: "mdy",
    decimal: ".",
    spending: "negative",
    currency: "EUR",
    headerLength: 3,
  };
  const parsed = (values: string[][]): ParsedFile => ({
    header: ["When", "What", "How much"],
    delimiter: ",",
    records: records(values),
    broken: [],
  });
  it.each([
    [
      "dates read in the wrong order",
      [
        ["25/01/2026", "Taxi", "-5"],
        ["26/01/2026", "Bus", "-2"],
      ],
      {},
      [{ field: "date", fix: { dateOrder: "dmy" } }],
    ],
    [
      "a date column that holds no dates",
      [
        ["Taxi", "Taxi", "-5"],
        ["Bus", "Bus", "-2"],
      ],
      {},
      [{ field: "date", fix: null }],
    ],
    [
      "amounts with the other decimal mark",
      [
        ["01/02/2026", "Taxi", "-5,20"],
        ["01/03/2026", "Bus", "-2,10"],
      ],
      {},
      [{ field: "amount", fix: { decimal: "," } }],
    ],
    [
      "amounts that are no numbers",
      [
        ["01/02/2026", "Taxi", "five"],
        ["01/03/2026", "Bus", "two"],
      ],
      {},
      [{ field: "amount", fix: null }],
    ],
    [
      "spending written positive",
      [
        ["01/02/2026", "Taxi", "5"],
        ["01/03/2026", "Bus", "2"],
      ],
      {},
      [{ field: "spending", fix: { spending: "positive" } }],
    ],
    [
      "a file that reads well",
      [
        ["01/02/2026", "Taxi", "-5"],
        ["01/03/2026", "Bus", "-2"],
      ],
      {},
      [],
    ],
  ] as const)("names the fix for %s", (_name, values, change, expected) => {
    expect(columnHints(parsed(values.map((v) => [...v])), { ...base, ...change })).toEqual(expected);
  });
});

describe("statement formats, recognised by content", () => {
  it.each([
    [
      "statement-sgml.ofx",
      "ofx",
      [
        ["2026-03-02", "-42.17", "USD", "WHOLE FOODS MARKET", "POS PURCHASE"],
        ["2026-03-03", "1500", "USD", "ACME CORP PAYROLL", ""],
        ["2026-03-05", "-120", "USD", "Check 1042", ""],
        ["2026-03-09", "-8.5", "USD", "BLUE BOTTLE COFFEE & CO", ""],
      ],
    ],
    [
      "statement-xml.ofx",
      "ofx",
      [
        ["2026-03-04", "-23.9", "EUR", "MONOPRIX PARIS 11", "CB 03/03"],
        ["2026-03-06", "-9.8", "EUR", "SNCF CONNECT", ""],
        ["2026-03-07", "50", "EUR", "REMBOURSEMENT", ""],
      ],
    ],
    [
      "wrong-encoding.ofx",
      "ofx",
      [
        ["2026-03-04", "-23.9", "EUR", "CAFÉ DES ÉCOLES", "CB 03/03"],
        ["2026-03-06", "-9.8", "EUR", "SNCF CONNECT", ""],
        ["2026-03-07", "50", "EUR", "REMBOURSEMENT", ""],
      ],
    ],
    [
      "statement.camt053.xml",
      "camt",
      [
        ["2026-03-02", "-19.99", "EUR", "Roman und Kalender", ""],
        ["2026-03-03", "2500.00", "EUR", "Gehalt", ""],
        // Booked at a time of day; the pending entry after it is left out.
        ["2026-03-05", "-64.50", "CHF", "Zuerich - Bern Halbtax", ""],
      ],
    ],
    [
      "statement.qif",
      "qif",
      [
        ["03/02/26", "-45.00", "", "Dinner with Sam", ""],
        ["3/5/26", "-1,250.00", "", "Rent March", ""],
        ["03/07/2026", "2,000.00", "", "Employer", ""],
        ["03/09/2026", "-12.30", "", "Split purchase", ""],
      ],
    ],
  ])("reads %s", async (name, format, expected) => {
    const read = await readTable(text(name));
    if ("problem" in read) throw new Error(read.problem);
    expect(read.format).toBe(format);
    expect(read.parsed.records.map((r) => [r.fields[0], r.fields[1], r.fields[2], r.fields[3], r.fields[5]])).toEqual(
      expected,
    );
  });

  it("numbers each OFX transaction by the line it starts on", async () => {
    expect((await table("statement-sgml.ofx")).records.map((r) => r.line)).toEqual([39, 47, 54, 62]);
  });

  it.each([
    ["truncated.ofx", "truncated"],
    ["truncated.camt053.xml", "truncated"],
    ["bomb.camt053.xml", "unsafe"],
  ])("refuses %s as %s", async (name, problem) => {
    expect(await readTable(text(name))).toEqual({ problem });
  });
});

describe("QIF", () => {
  it.each([
    ["03/02'26", "03/02/26"],
    ["3/ 5'26", "3/5/26"],
    ["12.31.2025", "12/31/2025"],
    ["2026-03-07", "2026-03-07"],
  ])("writes the date %s as %s for the date reader", (raw, expected) => {
    expect(qifDate(raw)).toBe(expected);
  });

  it.each([
    ["a transfer, which has no category", "!Type:Bank\nD01/02/2026\nT-5\nPBank\nL[Savings]\n^\n", { category: "" }],
    [
      "a split's first category when the whole has none",
      "!Type:CCard\nD01/02/2026\nT-5\nMShop\nSFood\n$-3\nSHome\n$-2\n^\n",
      { category: "Food" },
    ],
    [
      "the payee when there is no memo",
      "!Type:Cash\nD01/02/2026\nT-5\nPKiosk\n^\n",
      { description: "Kiosk", payee: "Kiosk" },
    ],
    [
      "a category's class after the slash left out",
      "!Type:Bank\nD01/02/2026\nT-5\nMx\nLFood/Trip\n^\n",
      { category: "Food" },
    ],
  ])("reads %s", (_name, content, expected) => {
    const read = readQif(content);
    if ("problem" in read) throw new Error(read.problem);
    const [date, amount, currency, description, payee, memo, category] = read.records[0]!.fields;
    expect({ date, amount, currency, description, payee, memo, category }).toMatchObject(expected);
  });

  it.each([
    ["an investment section, which holds no spending", "!Type:Invst\nD01/02/2026\nNBuy\nT-100\n^\n", "noEntries"],
    ["a file cut before the last ^", "!Type:Bank\nD01/02/2026\nT-5\n^\nD01/03/2026\nT-6\n", "truncated"],
  ])("refuses %s", (_name, content, problem) => {
    expect(readQif(content)).toEqual({ problem });
  });
});
