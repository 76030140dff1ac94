// ISO 20022 CAMT.053 statements (the account statement European banks send), read with the page's
// own XML parser. Only booked entries count: a pending one may still change or fall away.
import type { ParsedFile } from "./importCsv";
import type { FileProblem } from "./importDecode";
import { declaresDoctype, linesOf, statementTable, type Transaction } from "./importStatement";

export function isCamt(text: string): boolean {
  const start = text.slice(0, 4096);
  return /<(\w+:)?Document[\s>]/.test(start) && /camt\.05[234]|BkToCstmrStmt/.test(start);
}

/** The direct children of `parent` with the local name, whatever the namespace or its prefix. */
function children(parent: Element | undefined, name: string): Element[] {
  if (!parent) return [];
  return Array.from(parent.children).filter((c) => c.localName === name);
}

function child(parent: Element | undefined, ...path: string[]): Element | undefined {
  let at = parent;
  for (const name of path) at = children(at, name)[0];
  return at;
}

const textOf = (element: Element | undefined) => element?.textContent?.trim() ?? "";

function day(element: Element | undefined): string {
  return (textOf(child(element, "Dt")) || textOf(child(element, "DtTm"))).slice(0, 10);
}

/** A related party's name: `Nm` directly (older versions) or under `Pty` (newer ones). */
function partyName(parties: Element | undefined, role: string): string {
  return textOf(child(parties, role, "Nm")) || textOf(child(parties, role, "Pty", "Nm"));
}

export function readCamt(source: string): ParsedFile | { problem: FileProblem } {
  if (declaresDoctype(source)) return { problem: "unsafe" };
  const doc = new DOMParser().parseFromString(source, "application/xml");
  if (doc.getElementsByTagName("parsererror").length > 0) {
    return { problem: /<\/(\w+:)?Document>\s*$/.test(source) ? "malformed" : "truncated" };
  }
  const entries = Array.from(doc.getElementsByTagName("*")).filter((e) => e.localName === "Ntry");
  const lines = linesOf(source, /<(\w+:)?Ntry>/g);
  const transactions: Transaction[] = [];
  entries.forEach((entry, i) => {
    const status = textOf(child(entry, "Sts", "Cd")) || textOf(child(entry, "Sts"));
    if (status !== "" && status !== "BOOK") return;
    const amount = child(entry, "Amt");
    const isDebit = textOf(child(entry, "CdtDbtInd")) === "DBIT";
    const details = child(entry, "NtryDtls", "TxDtls");
    const parties = child(details, "RltdPties");
    const payee = partyName(parties, isDebit ? "Cdtr" : "Dbtr");
    const remittance = children(child(details, "RmtInf"), "Ustrd").map(textOf).filter(Boolean).join(" ");
    const description =
      remittance || textOf(child(entry, "AddtlNtryInf")) || textOf(child(details, "AddtlTxInf")) || payee;
    const value = textOf(amount);
    transactions.push({
      line: lines[i] ?? i + 1,
      date: day(child(entry, "BookgDt")) || day(child(entry, "ValDt")),
      amount: isDebit && value !== "" ? `-${value}` : value,
      currency: amount?.getAttribute("Ccy") ?? "",
      description,
      payee,
      memo: "",
      category: "",
    });
  });
  return statementTable(transactions);
}
