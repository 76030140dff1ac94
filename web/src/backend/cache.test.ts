import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryCache, type NetworkStatus, type QueryDef, type QueryKey, type QueryResult } from "./cache";
import type { TableName } from "./rows";

const FAIL = { code: "", message: "TypeError: fetch failed", details: null, hint: null };

/** A read that answers from a script, one answer per call, and counts its calls. */
function scripted<T>(
  key: QueryKey,
  staleTime: number,
  answers: QueryResult<T>[],
  delayMs = 10,
  tables: readonly TableName[] = [key[0] as TableName],
) {
  let calls = 0;
  const def: QueryDef<T> = {
    key,
    staleTime,
    tables,
    read: () => {
      const answer = answers[Math.min(calls, answers.length - 1)]!;
      calls++;
      return new Promise((resolve) => setTimeout(() => resolve(answer), delayMs));
    },
  };
  return { def, calls: () => calls };
}

function switchableNetwork() {
  let isOnline = true;
  const callbacks = new Set<() => void>();
  const network: NetworkStatus = {
    isOnline: () => isOnline,
    onOnline: (cb) => (callbacks.add(cb), () => callbacks.delete(cb)),
  };
  return {
    network,
    set(value: boolean) {
      isOnline = value;
      if (value) for (const cb of callbacks) cb();
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("query cache", () => {
  it("viewers of one entry share one read", async () => {
    const cache = createQueryCache();
    const read = scripted(["expenses"], 120_000, [{ data: [1], error: null }]);
    cache.watch(read.def, () => {});
    cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(20);
    expect(read.calls()).toBe(1);
    expect(cache.state(["expenses"])).toMatchObject({ data: [1], status: "success", isFetching: false });
  });

  it("a fresh entry is shown without a request; a stale one shows its data and reads again in the background", async () => {
    const cache = createQueryCache();
    const read = scripted(["settings"], 300_000, [
      { data: "v1", error: null },
      { data: "v2", error: null },
    ]);
    cache.watch(read.def, () => {})();
    await vi.advanceTimersByTimeAsync(299_000);
    cache.watch(read.def, () => {})();
    expect(read.calls()).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(1);
    expect(cache.state(["settings"])).toMatchObject({ data: "v1", status: "success", isFetching: true });
    await vi.advanceTimersByTimeAsync(20);
    expect(cache.state(["settings"])).toMatchObject({ data: "v2", isFetching: false });
    expect(read.calls()).toBe(2);
  });

  it.each([
    [
      "a read that fails once succeeds on its retry",
      [
        { data: null, error: FAIL },
        { data: "ok", error: null },
      ],
      "success",
    ],
    [
      "a read that fails twice holds the failure",
      [
        { data: null, error: FAIL },
        { data: null, error: FAIL },
        { data: "late", error: null },
      ],
      "error",
    ],
  ] as const)("%s, retried once after 1000 ms", async (_name, answers, status) => {
    const cache = createQueryCache();
    const read = scripted<string>(["debts"], 120_000, [...answers]);
    cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(1009);
    expect(read.calls()).toBe(1);
    await vi.advanceTimersByTimeAsync(30);
    expect(read.calls()).toBe(2);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(read.calls()).toBe(2);
    expect(cache.state(["debts"]).status).toBe(status);
  });

  it("writes run once, never retried", async () => {
    const cache = createQueryCache();
    const write = vi.fn(async () => ({ data: null, error: FAIL, status: 0 }));
    expect((await cache.write(write)).error).toBe(FAIL);
    await vi.advanceTimersByTimeAsync(5000);
    expect(write).toHaveBeenCalledOnce();
  });

  it("invalidation by prefix re-reads entries on screen at once and the others at their next display", async () => {
    const cache = createQueryCache();
    const enabled = scripted(["categories", "enabled"], 300_000, [{ data: 1, error: null }]);
    const all = scripted(["categories", "all"], 300_000, [{ data: 2, error: null }]);
    const wallets = scripted(["wallets", "all"], 300_000, [{ data: 3, error: null }]);
    cache.watch(enabled.def, () => {});
    cache.watch(all.def, () => {})();
    cache.watch(wallets.def, () => {});
    await vi.advanceTimersByTimeAsync(20);
    cache.invalidate(["categories"]);
    await vi.advanceTimersByTimeAsync(20);
    expect([enabled.calls(), all.calls(), wallets.calls()]).toEqual([2, 1, 1]);
    cache.watch(all.def, () => {});
    await vi.advanceTimersByTimeAsync(20);
    expect(all.calls()).toBe(2);
  });

  it("a changed table makes every entry reading it stale, combined reads included, and nothing else", async () => {
    const cache = createQueryCache();
    const answer = [{ data: 1, error: null }];
    const expenses = scripted(["expenses"], 120_000, answer);
    const dashboard = scripted(["dashboard-data"], 120_000, answer, 10, ["expenses", "categories", "settings"]);
    const recurring = scripted(["recurring-page"], 120_000, answer, 10, ["recurring_expenses", "categories"]);
    const debts = scripted(["debts"], 120_000, answer);
    for (const read of [expenses, dashboard, debts]) cache.watch(read.def, () => {});
    cache.watch(recurring.def, () => {})();
    await vi.advanceTimersByTimeAsync(20);
    const calls = () => [expenses, dashboard, recurring, debts].map((read) => read.calls());

    cache.markStale(["categories"]);
    await vi.advanceTimersByTimeAsync(20);
    expect(calls()).toEqual([1, 2, 1, 1]);
    // Off screen, the combined read waits for its next display.
    cache.watch(recurring.def, () => {});
    await vi.advanceTimersByTimeAsync(20);
    expect(calls()).toEqual([1, 2, 2, 1]);

    cache.markStale(["expenses", "debts"]);
    let isSettled = false;
    void cache.settledTables(["expenses"]).then(() => (isSettled = true));
    await vi.advanceTimersByTimeAsync(5);
    expect(isSettled).toBe(false);
    await vi.advanceTimersByTimeAsync(20);
    expect([isSettled, ...calls()]).toEqual([true, 2, 3, 2, 2]);
  });

  // Expenses whose reads take 100 ms: the first answers "before", the next "after".
  const expensesReadTwice = () =>
    scripted(
      ["expenses"],
      120_000,
      [
        { data: "before", error: null },
        { data: "after", error: null },
      ],
      100,
    );

  it("an invalidation during a read reads again once that read ends", async () => {
    const cache = createQueryCache();
    const read = expensesReadTwice();
    cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(50);
    cache.invalidate(["expenses"]);
    await vi.advanceTimersByTimeAsync(300);
    expect(read.calls()).toBe(2);
    expect(cache.state(["expenses"]).data).toBe("after");
  });

  it("settles once the entries on screen under a prefix have been read again, a read again included", async () => {
    const cache = createQueryCache();
    const read = expensesReadTwice();
    cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(50);
    cache.invalidate(["expenses"]);
    let isSettled = false;
    void cache.settled(["expenses"]).then(() => (isSettled = true));
    await vi.advanceTimersByTimeAsync(120);
    expect(isSettled).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    expect([isSettled, cache.state(["expenses"]).data]).toEqual([true, "after"]);
    await expect(cache.settled(["debts"])).resolves.toBeUndefined();
  });

  it("keeps an entry 15 minutes after its last viewer leaves", async () => {
    const cache = createQueryCache();
    const read = scripted(["currencies"], 1_800_000, [{ data: "c", error: null }]);
    const leave = cache.watch(read.def, () => {});
    await vi.advanceTimersByTimeAsync(20);
    leave();
    await vi.advanceTimersByTimeAsync(899_999);
    expect(cache.state(["currencies"]).data).toBe("c");
    await vi.advanceTimersByTimeAsync(1);
    expect(cache.state(["currencies"]).status).toBe("pending");
  });

  it("waits for the connection, then reads the entries on screen and runs the writes", async () => {
    const net = switchableNetwork();
    const cache = createQueryCache({ network: net.network });
    const read = scripted(["debts"], 120_000, [{ data: "d", error: null }]);
    net.set(false);
    cache.watch(read.def, () => {});
    const write = vi.fn(async () => "written");
    const written = cache.write(write);
    await vi.advanceTimersByTimeAsync(60_000);
    expect([read.calls(), write.mock.calls.length]).toEqual([0, 0]);
    net.set(true);
    await vi.advanceTimersByTimeAsync(20);
    expect(await written).toBe("written");
    expect(read.calls()).toBe(1);
    expect(cache.state(["debts"]).data).toBe("d");
  });
});
