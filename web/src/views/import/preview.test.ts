import { describe, expect, it } from "vitest";
import { rowId, type ImportOptions, type ParsedFile } from "../../lib/importFile";
import { buildPreview, CREATE, matchNames, rowsToWrite, unmatched } from "./preview";

const fingerprint = new Uint8Array(32).fill(7);
const options: ImportOptions = {
  kind: "generic",
  mapping: { date: 0, item: 1, amount: 2, category: 3 },
  dateOrder: "ymd",
  decimal: ".",
  spending: "positive",
  currency: "EUR",
  headerLength: 4,
};
const parsed: ParsedFile = {
  header: ["Date", "Item", "Amount", "Category"],
  delimiter: ",",
  records: [
    { line: 2, fields: ["2026-03-01", "Taxi", "12", "Transport"] },
    { line: 3, fields: ["2026-03-02", "Café", "3.5", "food & dining"] },
    { line: 4, fields: ["2026-03-03", "Bread", "2", "Boulangerie"] },
    { line: 5, fields: ["2026-03-04", "Bad", "x", ""] },
  ],
  broken: [{ line: 6, reason: "unclosedQuote" }],
};

describe("buildPreview", () => {
  it("tells rows of this file already saved from duplicates of other expenses, and keeps duplicates only on request", () => {
    const existing = [
      // Line 2 of this very file, imported before.
      { id: rowId(fingerprint, 2), date: "2026-03-01", amount: 12, currency: "EUR", item: "Taxi" },
      // Typed by hand: same day, amount, currency and description, another id.
      { id: "by-hand", date: "2026-03-02", amount: "3.50", currency: "EUR", item: "cafe" },
    ];
    const preview = buildPreview(parsed, options, fingerprint, existing);
    expect(preview.rows.map((r) => [r.row.line, r.status])).toEqual([
      [2, "present"],
      [3, "duplicate"],
      [4, "add"],
    ]);
    expect(preview.counts).toEqual({ add: 1, present: 1, duplicate: 1, refused: 2 });
    expect(preview.refused).toEqual([
      { line: 5, reason: "badAmount" },
      { line: 6, reason: "unclosedQuote" },
    ]);
    expect(rowsToWrite(preview, false).map((r) => r.row.line)).toEqual([4]);
    expect(rowsToWrite(preview, true).map((r) => r.row.line)).toEqual([3, 4]);
  });
});

describe("names", () => {
  const categories = [
    { id: "food", name: "Food & Dining" },
    { id: "transport", name: "Transport" },
  ];
  it("matches names whatever their case and accents and leaves the rest to create", () => {
    const names = ["TRANSPORT", "food & díning", "Boulangerie"];
    expect([...matchNames(names, categories)]).toEqual([
      ["TRANSPORT", "transport"],
      ["food & díning", "food"],
      ["Boulangerie", CREATE],
    ]);
    expect(unmatched(names, categories)).toEqual(["Boulangerie"]);
  });
});
