// Reading an expenses file from Quibra, another budgeting app or a bank: the file's text to one
// table of records, whatever its format, recognised by content rather than by its name.
import { parseCsv, type ParsedFile } from "./importCsv";
import type { FileProblem } from "./importDecode";
import type { SourceKind } from "./importFields";
import { readCamt, isCamt } from "./importCamt";
import { isOfx, readOfx } from "./importOfx";
import { isQif, readQif } from "./importQif";

export * from "./importCsv";
export * from "./importDecode";
export * from "./importFields";
export * from "./importIds";

/** Which statement format the text is, by its first lines; null for delimited text. */
export function statementFormat(text: string): Extract<SourceKind, "ofx" | "qif" | "camt"> | null {
  if (isOfx(text)) return "ofx";
  if (isCamt(text)) return "camt";
  if (isQif(text)) return "qif";
  return null;
}

/** The file's table and, for a statement format, its kind (a CSV file's kind comes from its header). */
export async function readTable(
  text: string,
  onProgress: (share: number) => void = () => {},
  signal?: AbortSignal,
  choice: { headerLine?: number } = {},
): Promise<{ parsed: ParsedFile; format: SourceKind | null } | { problem: FileProblem }> {
  const format = statementFormat(text);
  const read =
    format === "ofx"
      ? readOfx(text)
      : format === "camt"
        ? readCamt(text)
        : format === "qif"
          ? readQif(text)
          : await parseCsv(text, onProgress, signal, choice);
  if ("problem" in read) return read;
  return { parsed: read, format };
}
