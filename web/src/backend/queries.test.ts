import { describe, expect, it } from "vitest";
import type { QueryDef } from "./cache";
import { INVALIDATES, queriesFor } from "./queries";

const QUERIES = queriesFor(() => {
  throw new Error("no read in this test");
});
const USER = "user-1";

/** Every entry's key, with the tables it reads. */
const ENTRIES: QueryDef<unknown>[] = Object.values(QUERIES).map((made) =>
  typeof made === "function" ? (made as (id: string) => QueryDef<unknown>)(USER) : (made as QueryDef<unknown>),
);

function staleAfter(kind: keyof typeof INVALIDATES): string[] {
  const changed: readonly string[] = INVALIDATES[kind];
  return ENTRIES.filter((def) => def.tables.some((table) => changed.includes(table))).map((def) => def.key.join("/"));
}

describe("which entries each write makes stale", () => {
  it.each([
    ["expense", ["expenses", `expenses/since/${USER}`, "dashboard-data"]],
    ["voiceSave", ["expenses", `expenses/since/${USER}`, "dashboard-data", "debts", "recurring-page"]],
    ["recurring", ["recurring-page"]],
    ["debt", ["debts"]],
    [
      "settings",
      ["settings", "dashboard-data", "settings/enabled-currencies", "recurring-page", `webhook-url/${USER}`],
    ],
    ["category", ["categories/enabled", "categories/all", "dashboard-data", "recurring-page"]],
    ["wallet", ["wallets/enabled", "wallets/all", "dashboard-data", "recurring-page"]],
    ["webhookSecret", [`webhook-secret/${USER}`]],
  ] as const)("%s", (kind, keys) => {
    expect(staleAfter(kind).sort()).toEqual([...keys].sort());
  });

  it("names for each entry the tables its read looks at", () => {
    for (const def of ENTRIES) expect(def.tables.length, def.key.join("/")).toBeGreaterThan(0);
  });
});
