import { describe, expect, it } from "vitest";
import { BATCHES_IN_FLIGHT, IMPORT_BATCH_SIZE, sendInBatches } from "./writes";

const rows = Array.from({ length: IMPORT_BATCH_SIZE * 4 + 7 }, (_, i) => i);
const starts = (n: number) => Array.from({ length: n }, (_, i) => i * IMPORT_BATCH_SIZE);

/** A backend whose answers come back in the order `answerOrder` gives, by batch start; `fails` fail. */
function backend(fails: number[] = []) {
  const sent: number[] = [];
  const waiting: (() => void)[] = [];
  const wire = { most: 0 };
  const send = (batch: number[]) => {
    sent.push(batch[0]!);
    wire.most = Math.max(wire.most, waiting.length + 1);
    return new Promise<{ error: unknown }>((resolve) =>
      waiting.push(() => resolve({ error: fails.includes(batch[0]!) ? "lost" : null })),
    );
  };
  /** Answers the batches on the wire, the newest first, until none is left. */
  const answerAll = async () => {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      const answer = waiting.pop();
      if (!answer) return;
      answer();
    }
  };
  return { send, sent, answerAll, wire };
}

function recorder() {
  const confirmed: number[] = [];
  const progress: number[] = [];
  return {
    confirmed,
    progress,
    events: (stop = () => false) => ({
      stop,
      confirmed: (start: number) => confirmed.push(start),
      progress: (done: number) => progress.push(done),
    }),
  };
}

describe("sendInBatches", () => {
  it("keeps two batches on the wire and counts progress only over batches taken without a gap", async () => {
    const wire = backend();
    const seen = recorder();
    const run = sendInBatches(rows, 0, wire.send, seen.events());
    await wire.answerAll();
    expect(await run).toEqual({ kind: "finished" });
    expect(wire.sent.sort((a, b) => a - b)).toEqual(starts(5));
    expect(wire.wire.most).toBe(BATCHES_IN_FLIGHT);
    expect(seen.confirmed.sort((a, b) => a - b)).toEqual(starts(5));
    // Answers came newest first, so the first batch answered last: no row counted till then.
    expect(seen.progress).toEqual([rows.length]);
  });

  it("stops at a failure once the batches on the wire have answered, and resumes from the first gap", async () => {
    // The first batch's answer is lost after every other batch was taken.
    const wire = backend([0]);
    const seen = recorder();
    const run = sendInBatches(rows, 0, wire.send, seen.events());
    await wire.answerAll();
    const stopped = await run;
    expect(stopped).toEqual({ kind: "stopped", done: 0, reason: "failed" });
    expect(seen.confirmed.sort((a, b) => a - b)).toEqual(starts(5).slice(1));
    expect(seen.progress).toEqual([]);

    const again = backend();
    const resumed = sendInBatches(rows, stopped.kind === "stopped" ? stopped.done : -1, again.send, seen.events());
    await again.answerAll();
    expect(await resumed).toEqual({ kind: "finished" });
    expect(again.sent.sort((a, b) => a - b)).toEqual(starts(5));
  });

  it("sends no batch after a failure is known", async () => {
    const wire = backend([IMPORT_BATCH_SIZE]);
    const run = sendInBatches(rows, 0, wire.send, recorder().events());
    await wire.answerAll();
    expect(await run).toEqual({ kind: "stopped", done: IMPORT_BATCH_SIZE, reason: "failed" });
    expect(wire.sent.sort((a, b) => a - b)).toEqual(starts(2));
  });

  it("sends nothing more after a cancel and says where to go on", async () => {
    const wire = backend();
    const seen = recorder();
    let cancelled = false;
    const run = sendInBatches(
      rows,
      IMPORT_BATCH_SIZE,
      wire.send,
      seen.events(() => cancelled),
    );
    cancelled = true;
    await wire.answerAll();
    expect(await run).toEqual({ kind: "stopped", done: IMPORT_BATCH_SIZE * 3, reason: "cancelled" });
    expect(wire.sent.sort((a, b) => a - b)).toEqual([IMPORT_BATCH_SIZE, IMPORT_BATCH_SIZE * 2]);
  });
});
