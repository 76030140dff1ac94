// @vitest-environment node
import { afterEach, expect, it, vi } from "vitest";
import { LOCK_WAIT_MS, LockTimeoutError, withLock } from "./lock";

afterEach(() => vi.useRealTimers());

it("runs holders one at a time in call order, and a caller gives up after waiting 10 seconds", async () => {
  vi.useFakeTimers();
  expect(LOCK_WAIT_MS).toBe(10_000);
  const order: string[] = [];
  const hold = (name: string, ms: number) =>
    withLock("lock:test", async () => {
      order.push(`${name} start`);
      await new Promise((resolve) => setTimeout(resolve, ms));
      order.push(`${name} end`);
      return name;
    });
  const first = hold("first", 4000);
  const second = hold("second", 7000);
  const third = hold("third", 10);
  const late = expect(third).rejects.toBeInstanceOf(LockTimeoutError);
  await vi.advanceTimersByTimeAsync(30_000);
  await late;
  expect(await Promise.all([first, second])).toEqual(["first", "second"]);
  expect(order).toEqual(["first start", "first end", "second start", "second end"]);
  // The lock is free again afterwards.
  const after = hold("after", 10);
  await vi.advanceTimersByTimeAsync(20);
  expect(await after).toBe("after");
});
