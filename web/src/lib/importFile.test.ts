import { describe, expect, it } from "vitest";
import {
  columnDefaults,
  dateOrders,
  decimalMark,
  decodeBytes,
  duplicateKey,
  foldText,
  guessMapping,
  IMPORT_MAX_BYTES,
  parseCsv,
  readAmount,
  readDate,
  readRecord,
  rowId,
  sourceKind,
  type ImportOptions,
  type ParsedFile,
} from "./importFile";

const utf16le = (text: string, bom: boolean) => {
  const out = new Uint8Array((bom ? 2 : 0) + text.length * 2);
  if (bom) out.set([0xff, 0xfe]);
  for (let i = 0; i < text.length; i++) out[(bom ? 2 : 0) + i * 2] = text.charCodeAt(i);
  return out;
};

describe("decodeBytes", () => {
  const text = "Date,Item\n2025-01-02,Café";
  it.each([
    ["UTF-8 without mark", new TextEncoder().encode(text), "utf-8"],
    ["UTF-8 with mark", new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]), "utf-8"],
    ["UTF-16 LE with mark", utf16le(text, true), "utf-16le"],
    ["UTF-16 LE without mark", utf16le(text, false), "utf-16le"],
    // "é" is 0xE9 in Windows-1252, which is no valid UTF-8.
    ["Windows-1252", new Uint8Array([...new TextEncoder().encode(text.slice(0, -1)), 0xe9]), "windows-1252"],
  ])("%s reads back the same text", (_, bytes, encoding) => {
    expect(decodeBytes(bytes)).toEqual({ text, encoding });
  });

  it.each([
    ["an empty file", new Uint8Array(), "empty"],
    ["only blank lines", new TextEncoder().encode("\n\r\n  \n"), "empty"],
    ["a PNG", new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48]), "binary"],
    ["a file over the limit", new Uint8Array(IMPORT_MAX_BYTES + 1), "tooLarge"],
  ])("refuses %s", (_, bytes, problem) => {
    expect(decodeBytes(bytes)).toEqual({ problem });
  });
});

describe("parseCsv", () => {
  it("keeps quoted line breaks in one record and numbers records by the line they start on", async () => {
    const parsed = (await parseCsv('Date;Item\n\n2025-01-02;"two\nlines"\n2025-01-03;"say ""hi"""\n')) as ParsedFile;
    expect(parsed.delimiter).toBe(";");
    expect(parsed.header).toEqual(["Date", "Item"]);
    expect(parsed.records).toEqual([
      { line: 3, fields: ["2025-01-02", "two\nlines"] },
      { line: 5, fields: ["2025-01-03", 'say "hi"'] },
    ]);
  });

  it("reports a quote left open instead of swallowing the file silently", async () => {
    const parsed = (await parseCsv('Date,Item\n2025-01-02,ok\n2025-01-03,"never closed\n2025-01-04,x')) as ParsedFile;
    expect(parsed.records.map((r) => r.line)).toEqual([2]);
    expect(parsed.broken).toEqual([{ line: 3, reason: "unclosedQuote" }]);
  });

  it.each([
    ["\r\n", "CRLF"],
    ["\n", "LF"],
  ])("keeps line numbers right across the pauses of a long file (%j)", async (newline) => {
    // Long enough for several pauses, with quoted line breaks and blank lines on both sides of them.
    const lines = ["Date,Item"];
    const expected: number[] = [];
    let line = 2;
    for (let i = 0; i < 12_345; i++) {
      if (i % 4_999 === 0) {
        lines.push("");
        line++;
      }
      expected.push(line);
      if (i % 1_000 === 0) {
        lines.push(`2025-01-02,"row ${i}`, `continued"`);
        line += 2;
      } else {
        lines.push(`2025-01-02,row ${i}`);
        line++;
      }
    }
    const parsed = (await parseCsv(lines.join(newline))) as ParsedFile;
    expect(parsed.records.map((r) => r.line)).toEqual(expected);
    expect(parsed.records.at(-1)!.fields).toEqual(["2025-01-02", "row 12344"]);
  });

  it("reads tab-separated files and refuses a file with no header", async () => {
    expect(((await parseCsv("a\tb\n1\t2")) as ParsedFile).header).toEqual(["a", "b"]);
    expect(await parseCsv("\n\n")).toEqual({ problem: "noHeader" });
  });
});

describe("sourceKind and guessMapping", () => {
  it.each([
    ["Date,Item,Amount,Currency,Category,Wallet,Merchant,Note,Amount (USD)", "quibra", { date: 0, item: 1, amount: 2 }],
    [
      "date;paymode;info;payee;memo;amount;c;category;tags",
      "homebank",
      { date: 0, merchant: 3, item: 4, amount: 5, category: 7 },
    ],
    [
      "user_id,group_id,journal_id,type,currency_code,amount,description,date,source_name,destination_name,category,notes",
      "firefly",
      { type: undefined, currency: 4, amount: 5, item: 6, date: 7, wallet: 8, merchant: 9, category: 10, note: 11 },
    ],
    ["Fecha;Concepto;Importe;Saldo", "generic", { date: 0, item: 1, amount: 2 }],
    ["Booking Date,Details,Amount,Currency", "generic", { date: 0, item: 1, amount: 2, currency: 3 }],
    [
      "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #",
      "generic",
      { date: 1, item: 2, amount: 3 },
    ],
  ])("%s is %s", (header, kind, expected) => {
    const columns = header.split(/[,;]/);
    expect(sourceKind(columns)).toBe(kind);
    expect(guessMapping(columns, sourceKind(columns))).toMatchObject(
      Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined)),
    );
  });
});

describe("dates", () => {
  it.each([
    [["2025-01-31", "2025-02-01"], ["ymd"]],
    [["31/01/2025", "01/02/2025"], ["dmy"]],
    [["01/31/2025", "02/01/2025"], ["mdy"]],
    // Every day fits both orders: the user is asked.
    [
      ["01/02/2025", "03/04/2025"],
      ["dmy", "mdy"],
    ],
  ])("the column %j allows %j", (values, orders) => {
    expect(dateOrders(values)).toEqual(orders);
  });

  it.each([
    ["2025-01-02", "ymd", "2025-01-02"],
    ["2025-01-02T23:30:00+02:00", "ymd", "2025-01-02"],
    ["01/02/2025", "dmy", "2025-02-01"],
    ["01/02/2025", "mdy", "2025-01-02"],
    ["15-02-04", "ymd", "2015-02-04"],
    ["1.2.99", "dmy", "1999-02-01"],
    ["29/02/2024", "dmy", "2024-02-29"],
    ["31/02/2025", "dmy", null],
    ["29/02/2025", "dmy", null],
    ["13/13/2025", "dmy", null],
    ["yesterday", "dmy", null],
    ["", "ymd", null],
  ] as const)("%s read %s is %s", (text, order, day) => {
    expect(readDate(text, order)).toBe(day);
  });
});

describe("amounts", () => {
  it.each([
    [["12,50", "1.234,56"], ","],
    [["12.50", "1,234.56"], "."],
    [["1 234,5"], ","],
    // "1,234" alone could be either; a point is assumed.
    [["1,234"], "."],
  ] as const)("the column %j uses %s", (values, mark) => {
    expect(decimalMark(values)).toBe(mark);
  });

  it.each([
    ["12.5", ".", 12.5],
    ["-1,234.56", ".", -1234.56],
    ["-1.234,56", ",", -1234.56],
    ["1 234,56", ",", 1234.56],
    ["1\u202f234,56", ",", 1234.56],
    ["(45.00)", ".", -45],
    ["45.00-", ".", -45],
    ["+3", ".", 3],
    ["1e309", ".", null],
    ["1e3", ".", null],
    ["Infinity", ".", null],
    ["=1+2", ".", null],
    ["12.3.4", ".", null],
    ["1,23,456", ".", null],
    ["", ".", null],
    ["€12", ".", null],
  ] as const)("%s with %s is %s", (text, mark, value) => {
    expect(readAmount(text, mark)).toBe(value);
  });
});

describe("readRecord", () => {
  const options: ImportOptions = {
    kind: "generic",
    mapping: { date: 0, item: 1, amount: 2, currency: 3 },
    dateOrder: "dmy",
    decimal: ",",
    spending: "negative",
    currency: "EUR",
    headerLength: 4,
  };
  const read = (fields: string[], change: Partial<ImportOptions> = {}) =>
    readRecord({ line: 7, fields }, { ...options, ...change });

  it("turns a bank's negative spending into a positive expense and keeps formulas as plain text", () => {
    expect(read(["02/01/2025", '=HYPERLINK("x")', "-1.234,50", ""])).toMatchObject({
      line: 7,
      date: "2025-01-02",
      item: '=HYPERLINK("x")',
      amount: 1234.5,
      currency: "EUR",
    });
  });

  it.each([
    [["02/01/2025", "Salary", "2000,00", "EUR"], {}, "income"],
    [["31/02/2025", "Taxi", "-5", "EUR"], {}, "badDate"],
    [["02/01/2025", "Taxi", "1e309", "EUR"], {}, "badAmount"],
    [["02/01/2025", "Taxi", "0", "EUR"], {}, "zeroAmount"],
    [["02/01/2025", "  ", "-5", "EUR"], {}, "noItem"],
    [["02/01/2025", "Taxi", "-5", "euro"], {}, "noCurrency"],
    [["02/01/2025", "Taxi", "-5"], {}, "fieldCount"],
    [[...["02/01/2025", "Taxi", "-5", "EUR"], ...Array<string>(996).fill("x")], {}, "fieldCount"],
    [["02/01/2025", "Taxi", "-5", "EUR", "Deposit"], { typeColumn: 4, headerLength: 5 }, "notExpense"],
  ] as const)("refuses %j (%j) as %s", (fields, change, reason) => {
    expect(read([...fields], change)).toEqual({ line: 7, reason });
  });

  it("takes a Firefly III withdrawal whatever its sign", () => {
    for (const amount of ["5", "-5"])
      expect(
        read(["02/01/2025", "Taxi", amount, "EUR", "Withdrawal"], { typeColumn: 4, headerLength: 5 }),
      ).toMatchObject({
        amount: 5,
      });
  });

  it("adds a fee to its row as an amount the backend keeps, not as a float's tail", () => {
    const withFee = { mapping: { ...options.mapping, fee: 4 }, headerLength: 5, feeMode: "add" } as const;
    expect(read(["02/01/2025", "Taxi", "-12,35", "EUR", "1,20"], withFee)).toMatchObject({ amount: 13.55 });
  });

  it("tolerates empty trailing fields and takes the file's currency when the row has none", () => {
    expect(read(["02/01/2025", "Taxi", "-5", "", "", ""])).toMatchObject({ amount: 5, currency: "EUR" });
  });
});

describe("columnDefaults", () => {
  it("suggests a decimal comma, negative spending and asks for an ambiguous date order", () => {
    const records = [
      { line: 2, fields: ["01/02/2025", "Taxi", "-12,50"] },
      { line: 3, fields: ["03/02/2025", "Salary", "1.500,00"] },
    ];
    expect(columnDefaults(records, { date: 0, item: 1, amount: 2 })).toEqual({
      orders: ["dmy", "mdy"],
      decimal: ",",
      spending: "negative",
    });
  });
});

describe("names, duplicates and ids", () => {
  it("folds case, accents and Arabic vowel marks", () => {
    expect(foldText("  Café  CRÈME ")).toBe("cafe creme");
    expect(foldText("مَطْعَم")).toBe(foldText("مطعم"));
    expect(foldText("أكل")).toBe(foldText("اكل"));
  });

  it("sees the same expense in differently written amounts and descriptions", () => {
    expect(duplicateKey({ date: "2025-01-02", amount: 12.5, currency: "eur", item: "Café" })).toBe(
      duplicateKey({ date: "2025-01-02", amount: "12.50", currency: "EUR", item: "cafe" }),
    );
  });

  it("derives a stable, distinct UUID per line", () => {
    const fingerprint = new Uint8Array(32).map((_, i) => i * 7);
    const a = rowId(fingerprint, 2);
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(rowId(fingerprint, 2)).toBe(a);
    expect(rowId(fingerprint, 3)).not.toBe(a);
  });
});
