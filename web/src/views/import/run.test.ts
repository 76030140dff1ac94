import { describe, expect, it } from "vitest";
import type { ImportedExpense } from "../../expense/draft";
import type { ImportRow } from "../../lib/importFile";
import { CREATE, NONE, type PreviewRow } from "./preview";
import { createImportRun, type RunBackend, type RunPlan, type RunState } from "./run";
import { IMPORT_BATCH_SIZE } from "./writes";

/** A backend that keeps rows by id, as the real upsert does, and fails the calls it is told to. */
function fakeBackend(options: { failUpserts?: number[]; failCreates?: string[]; user?: string | null } = {}) {
  const table = new Map<string, ImportedExpense>();
  const created: { kind: string; name: string; sortOrder: number }[] = [];
  let upserts = 0;
  let changed = 0;
  const backend: RunBackend = {
    userId: async () => (options.user === undefined ? "user-1" : options.user),
    createNamed: async (kind, name, sortOrder) => {
      if (options.failCreates?.includes(name)) return { id: "", error: "refused" };
      created.push({ kind, name, sortOrder });
      return { id: `${kind}-${name}`, error: null };
    },
    upsert: async (rows) => {
      const call = ++upserts;
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (options.failUpserts?.includes(call)) return { error: "lost" };
      for (const row of rows) table.set(row.id, row);
      return { error: null };
    },
    changed: () => {
      changed++;
    },
  };
  return {
    backend,
    table,
    created,
    live: () => [...table.values()].filter((r) => r.deleted_at === null),
    changes: () => changed,
  };
}

function rows(n: number, name: (i: number) => Partial<ImportRow> = () => ({})): PreviewRow[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `row-${i}`,
    status: "add" as const,
    row: {
      line: i + 2,
      date: "2026-03-01",
      amount: i + 1,
      currency: "EUR",
      item: `Row ${i}`,
      category: null,
      wallet: null,
      merchant: null,
      note: null,
      ...name(i),
    },
  }));
}

function plan(list: PreviewRow[], change: Partial<RunPlan> = {}): RunPlan {
  const names = (key: "category" | "wallet") => [...new Set(list.map((r) => r.row[key]).filter((n) => n !== null))];
  return {
    rows: list,
    categories: {
      names: names("category"),
      rows: [{ id: "food", name: "Food & Dining", sort_order: 4 }],
      chosen: new Map(),
    },
    wallets: { names: names("wallet"), rows: [], chosen: new Map() },
    rates: new Map([["EUR", 0.9]]),
    ...change,
  };
}

function watch() {
  const states: RunState[] = [];
  let undoable = 0;
  return {
    states,
    undoable: () => undoable,
    last: () => states.at(-1)!,
    onChange: (state: RunState, n: number) => {
      states.push(state);
      undoable = n;
    },
  };
}

describe("the import run", () => {
  it("resolves names once: matches by folded name, creates what is chosen, leaves out what is set to none", async () => {
    const fake = fakeBackend();
    const seen = watch();
    const list = rows(3, (i) => ({
      category: ["food & dining", "Restaurant", "Cash"][i]!,
      wallet: i === 0 ? "Card" : null,
    }));
    const run = createImportRun(fake.backend, seen.onChange);
    const chosen = new Map([
      ["Restaurant", CREATE],
      ["Cash", NONE],
    ]);
    await run.start(plan(list, { categories: { ...plan(list).categories, chosen } }));
    expect(seen.last()).toEqual({ kind: "finished", total: 3 });
    expect(fake.created).toEqual([
      { kind: "categories", name: "Restaurant", sortOrder: 5 },
      { kind: "wallets", name: "Card", sortOrder: 0 },
    ]);
    expect(fake.live().map((r) => [r.item, r.category_id, r.wallet_id, r.user_id])).toEqual([
      ["Row 0", "food", "wallets-Card", "user-1"],
      ["Row 1", "categories-Restaurant", null, "user-1"],
      ["Row 2", null, null, "user-1"],
    ]);
    // Today's dollar value, made where every writer of expenses makes it.
    expect(fake.table.get("row-0")).toMatchObject({ amount: 1, amount_usd: 1 / 0.9, rate_to_usd: 0.9 });
  });

  it("keeps a Quibra file's stored dollar value instead of today's", async () => {
    const fake = fakeBackend();
    const list = rows(1, () => ({ amountUsd: 3.5 }));
    await createImportRun(fake.backend, () => {}).start(plan(list));
    expect(fake.table.get("row-0")).toMatchObject({ amount_usd: 3.5, rate_to_usd: null });
  });

  it("stops on a failed name without writing a row, and a resume creates only what is still missing", async () => {
    const failing = ["Wine"];
    const fake = fakeBackend({ failCreates: failing });
    const seen = watch();
    const list = rows(2, (i) => ({ category: ["Books", "Wine"][i]! }));
    const run = createImportRun(fake.backend, seen.onChange);
    await run.start(plan(list));
    expect(seen.last()).toEqual({ kind: "stopped", done: 0, total: 0, reason: "failed" });
    expect(fake.table.size).toBe(0);
    failing.length = 0;
    await run.resume();
    expect(seen.last()).toEqual({ kind: "finished", total: 2 });
    expect(fake.created.map((c) => c.name)).toEqual(["Books", "Wine"]);
  });

  it("writes nothing without a signed-in user", async () => {
    const fake = fakeBackend({ user: null });
    const seen = watch();
    await createImportRun(fake.backend, seen.onChange).start(plan(rows(3)));
    expect(seen.last()).toMatchObject({ kind: "stopped", reason: "failed" });
    expect(fake.table.size).toBe(0);
  });

  it("resumes after a lost batch, leaves each row once, and undo takes back exactly the import", async () => {
    const total = IMPORT_BATCH_SIZE * 3 + 10;
    // The second call fails; the first and third (sent beside it) land.
    const fake = fakeBackend({ failUpserts: [2] });
    fake.table.set("mine", { ...fakeRow("mine"), item: "Typed by hand" });
    const seen = watch();
    const run = createImportRun(fake.backend, seen.onChange);
    await run.start(plan(rows(total)));
    expect(seen.last()).toEqual({ kind: "stopped", done: IMPORT_BATCH_SIZE, total, reason: "failed" });
    expect(fake.changes()).toBe(1);
    await run.resume();
    expect(seen.last()).toEqual({ kind: "finished", total });
    expect(fake.live()).toHaveLength(total + 1);
    // The third batch was sent twice but counts once.
    expect(seen.undoable()).toBe(total);

    await run.undo(new Date("2026-03-16T09:30:00Z"));
    expect(seen.last()).toEqual({ kind: "undone", total });
    expect(fake.live().map((r) => r.item)).toEqual(["Typed by hand"]);
    expect(new Set([...fake.table.values()].map((r) => r.deleted_at))).toEqual(
      new Set([null, "2026-03-16T09:30:00.000Z"]),
    );
    expect(seen.undoable()).toBe(0);
  });

  it("leaves what a failed undo did not reach for a second undo, and only that", async () => {
    const total = IMPORT_BATCH_SIZE * 2 + 1;
    // Import: calls 1-3. The undo's first batch (call 4) fails while its second is already on the
    // wire and lands; the last is then never sent.
    const fake = fakeBackend({ failUpserts: [4] });
    const seen = watch();
    const run = createImportRun(fake.backend, seen.onChange);
    await run.start(plan(rows(total)));
    await run.undo(new Date("2026-03-16T09:30:00Z"));
    expect(seen.last()).toEqual({ kind: "undoFailed", total: IMPORT_BATCH_SIZE + 1 });
    expect(fake.live()).toHaveLength(IMPORT_BATCH_SIZE + 1);
    await run.undo(new Date("2026-03-16T09:31:00Z"));
    expect(seen.last()).toEqual({ kind: "undone", total: IMPORT_BATCH_SIZE + 1 });
    expect(fake.live()).toEqual([]);
  });

  it("after a cancel goes on from the first gap, not from the start", async () => {
    const total = IMPORT_BATCH_SIZE * 4;
    const fake = fakeBackend();
    const seen = watch();
    const run = createImportRun(fake.backend, (state, n) => {
      seen.onChange(state, n);
      if (state.kind === "running" && state.done === IMPORT_BATCH_SIZE) run.cancel();
    });
    await run.start(plan(rows(total)));
    const stopped = seen.last();
    expect(stopped).toMatchObject({ kind: "stopped", reason: "cancelled" });
    expect(fake.live().length).toBeLessThan(total);
    const resumedAt = seen.states.length;
    await run.resume();
    expect(seen.states[resumedAt]).toEqual({ kind: "running", done: (stopped as { done: number }).done, total });
    expect(seen.last()).toEqual({ kind: "finished", total });
    expect(fake.live()).toHaveLength(total);
  });
});

function fakeRow(id: string): ImportedExpense {
  return {
    id,
    user_id: "user-1",
    date: "2026-03-01",
    amount: 9,
    currency: "EUR",
    item: id,
    category_id: null,
    wallet_id: null,
    merchant: null,
    note: null,
    amount_usd: null,
    rate_to_usd: null,
    deleted_at: null,
  };
}
