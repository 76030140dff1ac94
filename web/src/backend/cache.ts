// The query cache of the signed-in views: entries by key, freshness per entry, shared reads,
// one retry for reads, and invalidation by key prefix or by the tables an entry reads.
import { errorFromFailure, type ErrorRecord } from "./result";
import type { TableName } from "./rows";

export type QueryKey = readonly (string | number | boolean | null)[];

export interface QueryResult<T> {
  data: T | null;
  error: ErrorRecord | null;
}

export interface QueryDef<T> {
  key: QueryKey;
  /** Every table the read looks at; a write to any of them makes the entry stale. */
  tables: readonly TableName[];
  /** Milliseconds during which a shown entry is not read again. */
  staleTime: number;
  read: () => Promise<QueryResult<T>>;
}

export interface EntryState<T> {
  data: T | null;
  error: ErrorRecord | null;
  status: "pending" | "success" | "error";
  /** A read is under way (the first one or one in the background). */
  isFetching: boolean;
  /** When the last read ended; 0 before any. */
  updatedAt: number;
}

export interface NetworkStatus {
  isOnline(): boolean;
  /** Calls back when the system reports the connection back; returns the unsubscribe. */
  onOnline(callback: () => void): () => void;
}

export interface CacheOptions {
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  network?: NetworkStatus;
  /** How long an entry is kept after its last viewer leaves. */
  keepMs?: number;
  retryDelayMs?: number;
}

export interface QueryCache {
  /** Shows an entry: reads it when stale and reports every change; returns the stop function. */
  watch<T>(def: QueryDef<T>, onChange: () => void): () => void;
  state<T>(key: QueryKey): EntryState<T>;
  /** The entry's data, read first unless fresh. */
  fetch<T>(def: QueryDef<T>): Promise<EntryState<T>>;
  /** Marks every entry whose key begins with `prefix` stale; the ones on screen are read at once. */
  invalidate(prefix: QueryKey): void;
  /** Marks every entry that reads one of `tables` stale; the ones on screen are read at once. */
  markStale(tables: readonly TableName[]): void;
  /** Resolves once no entry whose key begins with `prefix` has a read under way, a read again included. */
  settled(prefix: QueryKey): Promise<void>;
  /** Resolves once no entry reading one of `tables` has a read under way, a read again included. */
  settledTables(tables: readonly TableName[]): Promise<void>;
  /** Runs a write once, after waiting for a connection; writes are never retried. */
  write<T>(run: () => Promise<T>): Promise<T>;
  /** Drops every entry and timer. */
  clear(): void;
}

export const PENDING: EntryState<never> = Object.freeze({
  data: null,
  error: null,
  status: "pending",
  isFetching: false,
  updatedAt: 0,
});
export const KEEP_MS = 900_000;
export const READ_RETRY_DELAY_MS = 1000;

interface Entry {
  key: QueryKey;
  state: EntryState<unknown>;
  def: QueryDef<unknown>;
  viewers: Set<() => void>;
  inFlight: Promise<void> | null;
  isInvalidated: boolean;
  /** Invalidated while a read was under way: that read's answer may predate the write. */
  isReadAgain: boolean;
  dropTimer: ReturnType<typeof setTimeout> | undefined;
}

type Match = (entry: Entry) => boolean;

const under =
  (prefix: QueryKey): Match =>
  (entry) =>
    prefix.every((part, i) => entry.key[i] === part);

const reading =
  (tables: readonly TableName[]): Match =>
  (entry) =>
    entry.def.tables.some((table) => tables.includes(table));

export function keyHash(key: QueryKey): string {
  return JSON.stringify(key);
}

function browserNetwork(): NetworkStatus {
  const hasWindow = typeof window !== "undefined" && typeof navigator !== "undefined";
  return {
    isOnline: () => !hasWindow || navigator.onLine !== false,
    onOnline(callback) {
      if (!hasWindow) return () => {};
      window.addEventListener("online", callback);
      return () => window.removeEventListener("online", callback);
    },
  };
}

export function createQueryCache(options: CacheOptions = {}): QueryCache {
  const now = options.now ?? (() => Date.now());
  const sleep = options.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const network = options.network ?? browserNetwork();
  const keepMs = options.keepMs ?? KEEP_MS;
  const retryDelayMs = options.retryDelayMs ?? READ_RETRY_DELAY_MS;
  const entries = new Map<string, Entry>();
  const waiting = new Set<() => void>();

  const stopOnline = network.onOnline(() => {
    for (const resume of [...waiting]) resume();
    waiting.clear();
    for (const entry of entries.values()) if (entry.viewers.size > 0 && isStale(entry)) void read(entry);
  });

  function connection(): Promise<void> {
    if (network.isOnline()) return Promise.resolve();
    return new Promise((resolve) => waiting.add(resolve));
  }

  function isStale(entry: Entry): boolean {
    const { state } = entry;
    return entry.isInvalidated || state.status !== "success" || now() - state.updatedAt >= entry.def.staleTime;
  }

  function update(entry: Entry, change: Partial<EntryState<unknown>>) {
    entry.state = { ...entry.state, ...change };
    for (const viewer of [...entry.viewers]) viewer();
  }

  function entryFor(def: QueryDef<unknown>): Entry {
    const hash = keyHash(def.key);
    let entry = entries.get(hash);
    if (!entry) {
      entry = {
        key: def.key,
        state: PENDING,
        def,
        viewers: new Set(),
        inFlight: null,
        isInvalidated: false,
        isReadAgain: false,
        dropTimer: undefined,
      };
      entries.set(hash, entry);
    }
    entry.def = def;
    return entry;
  }

  async function attempt(def: QueryDef<unknown>): Promise<QueryResult<unknown>> {
    await connection();
    try {
      return await def.read();
    } catch (error) {
      return { data: null, error: errorFromFailure(error) };
    }
  }

  function read(entry: Entry): Promise<void> {
    if (entry.inFlight) return entry.inFlight;
    const run = async () => {
      // Lets inFlight be set before any viewer hears of this read.
      await Promise.resolve();
      update(entry, { isFetching: true });
      let result = await attempt(entry.def);
      if (result.error) {
        await sleep(retryDelayMs);
        result = await attempt(entry.def);
      }
      entry.inFlight = null;
      entry.isInvalidated = false;
      const ended = { isFetching: false, updatedAt: now() };
      if (result.error) update(entry, { ...ended, error: result.error, status: "error" });
      else update(entry, { ...ended, data: result.data, error: null, status: "success" });
      if (entry.isReadAgain) {
        entry.isReadAgain = false;
        if (entry.viewers.size > 0) await read(entry);
        else entry.isInvalidated = true;
      }
    };
    entry.inFlight = run();
    return entry.inFlight;
  }

  function makeStale(matches: Match) {
    for (const entry of entries.values()) {
      if (!matches(entry)) continue;
      entry.isInvalidated = true;
      if (entry.inFlight) entry.isReadAgain = true;
      else if (entry.viewers.size > 0) void read(entry);
    }
  }

  async function settledWhere(matches: Match) {
    for (;;) {
      const reads = [...entries.values()].filter((e) => e.inFlight && matches(e)).map((e) => e.inFlight);
      if (reads.length === 0) return;
      await Promise.all(reads);
    }
  }

  return {
    watch(def, onChange) {
      const entry = entryFor(def as QueryDef<unknown>);
      clearTimeout(entry.dropTimer);
      entry.viewers.add(onChange);
      if (isStale(entry)) void read(entry);
      return () => {
        entry.viewers.delete(onChange);
        if (entry.viewers.size > 0) return;
        entry.dropTimer = setTimeout(() => {
          if (entry.viewers.size === 0 && entries.get(keyHash(entry.key)) === entry) entries.delete(keyHash(entry.key));
        }, keepMs);
      };
    },

    state<T>(key: QueryKey) {
      return (entries.get(keyHash(key))?.state ?? PENDING) as EntryState<T>;
    },

    async fetch<T>(def: QueryDef<T>) {
      const entry = entryFor(def as QueryDef<unknown>);
      if (isStale(entry)) await read(entry);
      return entry.state as EntryState<T>;
    },

    invalidate(prefix) {
      makeStale(under(prefix));
    },

    markStale(tables) {
      makeStale(reading(tables));
    },

    settled(prefix) {
      return settledWhere(under(prefix));
    },

    settledTables(tables) {
      return settledWhere(reading(tables));
    },

    async write(run) {
      await connection();
      return run();
    },

    clear() {
      for (const entry of entries.values()) clearTimeout(entry.dropTimer);
      entries.clear();
      stopOnline();
    },
  };
}
