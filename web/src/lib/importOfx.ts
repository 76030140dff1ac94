// OFX and QFX statements, in the old SGML form (tags left open) and the XML form, read by ofx-js:
// of the parsers tried on a truncated file it alone says which element was left open, it reads
// both forms and their entities, and it depends on nothing.
import { parseSync } from "ofx-js";
import type { ParsedFile } from "./importCsv";
import type { FileProblem } from "./importDecode";
import { readAmount } from "./importFields";
import { plainDecimal } from "./money";
import { declaresDoctype, linesOf, statementTable, type Transaction } from "./importStatement";

export function isOfx(text: string): boolean {
  const start = text.slice(0, 4096).trimStart();
  return /^OFXHEADER\s*:/i.test(start) || /<\?OFX\s/i.test(start) || /^(<\?xml[^>]*>\s*)?<OFX>/i.test(start);
}

type Node = Record<string, unknown>;

const list = (value: unknown): Node[] =>
  value === undefined
    ? []
    : (Array.isArray(value) ? value : [value]).filter((v): v is Node => typeof v === "object" && v !== null);

const text = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** Every STMTTRN of every statement, with the statement's currency, in file order. */
function collect(node: Node, currency: string, out: { trn: Node; currency: string }[]) {
  const own = text(node.CURDEF) || currency;
  for (const [key, value] of Object.entries(node)) {
    if (key === "STMTTRN") for (const trn of list(value)) out.push({ trn, currency: own });
    else for (const child of list(value)) collect(child, own, out);
  }
}

/** "-9,80" from a French bank as well as "-9.80". */
function amountText(raw: string): string | null {
  const mark = raw.includes(",") && !raw.includes(".") ? "," : ".";
  const value = readAmount(raw, mark);
  return value === null ? null : plainDecimal(value);
}

export function readOfx(source: string): ParsedFile | { problem: FileProblem } {
  if (declaresDoctype(source)) return { problem: "unsafe" };
  let parsed: { OFX: Node };
  try {
    parsed = parseSync(source) as { OFX: Node };
  } catch {
    return { problem: /<\/OFX>\s*$/i.test(source) ? "malformed" : "truncated" };
  }
  if (!/<\/OFX>\s*$/i.test(source)) return { problem: "truncated" };
  const found: { trn: Node; currency: string }[] = [];
  collect(parsed.OFX ?? {}, "", found);
  const lines = linesOf(source, /<STMTTRN>/gi);
  const transactions: Transaction[] = found.map(({ trn, currency }, i) => {
    const posted = /^(\d{4})(\d{2})(\d{2})/.exec(text(trn.DTPOSTED));
    const own = list(trn.CURRENCY)[0] ?? list(trn.ORIGCURRENCY)[0];
    const name = text(trn.NAME) || text(list(trn.PAYEE)[0]?.NAME);
    const memo = text(trn.MEMO);
    return {
      line: lines[i] ?? i + 1,
      date: posted ? `${posted[1]}-${posted[2]}-${posted[3]}` : text(trn.DTPOSTED),
      amount: amountText(text(trn.TRNAMT)) ?? text(trn.TRNAMT),
      currency: text(own?.CURSYM) || currency,
      description: name || memo,
      payee: "",
      memo: name && memo !== name ? memo : "",
      category: "",
    };
  });
  return statementTable(transactions);
}
