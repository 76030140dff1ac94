import { describe, expect, it } from "vitest";
import { advance, NO_PROGRESS, type DownloadEvent } from "./updateProgress";

const run = (events: DownloadEvent[]) => events.reduce(advance, NO_PROGRESS).percent;
const started = (contentLength: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
const piece = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });

describe("update download progress", () => {
  it.each([
    ["half of a known length", [started(200), piece(60), piece(40)], 50],
    ["no length: stays at 0 until the end", [started(null), piece(500), piece(500)], 0],
    ["no length, then finished", [started(null), piece(500), { event: "Finished" }], 100],
    ["more bytes than announced stay at 100", [started(100), piece(80), piece(80)], 100],
    ["a zero length counts as none", [started(0), piece(10)], 0],
    ["finished before all bytes", [started(1000), piece(1), { event: "Finished" }], 100],
  ] as [string, DownloadEvent[], number][])("%s", (_name, events, percent) => {
    expect(run(events)).toBe(percent);
  });
});
