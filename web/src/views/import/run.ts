// The import's run, apart from the page that draws it: the file's names resolved to ids (creating
// those the user chose to create), the rows planned, sent in batches, resumed where a stop left
// them, and taken back by Undo through the same batch sender.
import { importedExpense, type ImportedExpense } from "../../expense/draft";
import type { RateLookup } from "../../lib/money";
import { CREATE, matchNames, NONE, type NameChoice, type PreviewRow } from "./preview";
import { IMPORT_BATCH_SIZE, sendInBatches, type ListKind } from "./writes";

/** What the run needs of the backend; the page gives the real one, tests a fake. */
export interface RunBackend {
  userId(): Promise<string | null>;
  createNamed(kind: ListKind, name: string, sortOrder: number): Promise<{ id: string; error: unknown }>;
  upsert(rows: ImportedExpense[]): Promise<{ error: unknown }>;
  /** Once an import or an undo is over: what shows expenses reads again. */
  changed(): void;
}

export type RunState =
  | { kind: "idle" }
  | { kind: "running"; done: number; total: number }
  | { kind: "stopped"; done: number; total: number; reason: "failed" | "cancelled" }
  | { kind: "finished"; total: number }
  | { kind: "undoing"; done: number; total: number }
  | { kind: "undone"; total: number }
  | { kind: "undoFailed"; total: number };

export interface NamedRows {
  /** The file's distinct names. */
  names: readonly string[];
  /** The user's rows they may match. */
  rows: readonly { id: string; name: string; sort_order: number }[];
  /** What the user chose for some names: an id, NONE or CREATE. */
  chosen: ReadonlyMap<string, NameChoice>;
}

export interface RunPlan {
  rows: readonly PreviewRow[];
  categories: NamedRows;
  wallets: NamedRows;
  rates: RateLookup;
}

export interface ImportRun {
  start(plan: RunPlan): Promise<void>;
  /** Goes on from where the run stopped; before any row was planned, starts again with names kept. */
  resume(): Promise<void>;
  cancel(): void;
  undo(now: Date): Promise<void>;
  /** What each name of the file became, once settled. */
  settled(kind: ListKind): ReadonlyMap<string, string | null>;
}

export function createImportRun(backend: RunBackend, onChange: (state: RunState, undoable: number) => void): ImportRun {
  let state: RunState = { kind: "idle" };
  let stopRequested = false;
  let lastPlan: RunPlan | null = null;
  let planned: ImportedExpense[] = [];
  // What the import wrote, batch by batch: exactly what Undo takes back.
  let written: ImportedExpense[] = [];
  const writtenBatches = new Set<number>();
  const settled: Record<ListKind, Map<string, string | null>> = { categories: new Map(), wallets: new Map() };

  const emit = (next: RunState) => {
    state = next;
    onChange(state, written.length);
  };

  /** Every name to an id or null, creating what the user chose to create; false when a creation failed. */
  async function resolve(kind: ListKind, list: NamedRows): Promise<boolean> {
    const ids = settled[kind];
    const matched = matchNames(list.names, list.rows);
    let sortOrder = list.rows.reduce((max, r) => Math.max(max, r.sort_order), -1) + 1;
    for (const name of list.names) {
      // Settled by an earlier start: a resume must not create it again.
      if (ids.has(name)) continue;
      const choice = list.chosen.get(name) ?? matched.get(name) ?? CREATE;
      if (choice === NONE) ids.set(name, null);
      else if (choice !== CREATE) ids.set(name, choice);
      else {
        const created = await backend.createNamed(kind, name, sortOrder++);
        if (created.error) return false;
        ids.set(name, created.id);
      }
    }
    return true;
  }

  async function send(from: number) {
    emit({ kind: "running", done: from, total: planned.length });
    const total = planned.length;
    const run = await sendInBatches(planned, from, (batch) => backend.upsert(batch), {
      stop: () => stopRequested,
      confirmed: (start, batch) => {
        // A batch sent again on a resume is written once for Undo.
        if (writtenBatches.has(start)) return;
        writtenBatches.add(start);
        written.push(...batch);
        onChange(state, written.length);
      },
      progress: (done) => emit({ kind: "running", done, total }),
    });
    backend.changed();
    emit(
      run.kind === "finished"
        ? { kind: "finished", total }
        : { kind: "stopped", done: run.done, total, reason: run.reason },
    );
  }

  async function start(plan: RunPlan) {
    lastPlan = plan;
    stopRequested = false;
    planned = [];
    emit({ kind: "running", done: 0, total: 0 });
    const userId = await backend.userId();
    if (!userId || !(await resolve("categories", plan.categories)) || !(await resolve("wallets", plan.wallets))) {
      emit({ kind: "stopped", done: 0, total: 0, reason: "failed" });
      return;
    }
    written = [];
    writtenBatches.clear();
    if (stopRequested) {
      // Cancelled while names were being created: they stay, nothing else is written.
      emit({ kind: "stopped", done: 0, total: plan.rows.length, reason: "cancelled" });
      return;
    }
    const idOf = (kind: ListKind, name: string | null) => (name === null ? null : (settled[kind].get(name) ?? null));
    planned = plan.rows.map(({ row, id }) =>
      importedExpense(
        row,
        { id, userId, categoryId: idOf("categories", row.category), walletId: idOf("wallets", row.wallet) },
        plan.rates,
      ),
    );
    await send(0);
  }

  async function undo(now: Date) {
    const rows = written;
    const deletedAt = now.toISOString();
    const taken = new Set<number>();
    emit({ kind: "undoing", done: 0, total: rows.length });
    const run = await sendInBatches(
      rows.map((row) => ({ ...row, deleted_at: deletedAt })),
      0,
      (batch) => backend.upsert(batch),
      {
        stop: () => false,
        confirmed: (start) => taken.add(start),
        progress: (done) => emit({ kind: "undoing", done, total: rows.length }),
      },
    );
    // What is already taken back stays so; the rest can be undone again.
    written = run.kind === "finished" ? [] : rows.filter((_, i) => !taken.has(i - (i % IMPORT_BATCH_SIZE)));
    if (written.length === 0) writtenBatches.clear();
    backend.changed();
    emit(
      run.kind === "finished" ? { kind: "undone", total: rows.length } : { kind: "undoFailed", total: written.length },
    );
  }

  return {
    start,
    resume: () => {
      if (planned.length === 0) return lastPlan ? start(lastPlan) : Promise.resolve();
      stopRequested = false;
      return send(state.kind === "stopped" ? state.done : 0);
    },
    cancel: () => {
      stopRequested = true;
    },
    undo,
    settled: (kind) => settled[kind],
  };
}
