import { describe, expect, it } from "vitest";
import { barHeights, levelOf } from "./meter";

describe("the input level", () => {
  it.each([
    ["silence", new Uint8Array(128), 0],
    ["a mean of 45", new Uint8Array(128).fill(45), 0.5],
    ["a mean of 90 is full", new Uint8Array(128).fill(90), 1],
    ["louder stays at full", new Uint8Array(128).fill(255), 1],
    ["half the bins at 180", Uint8Array.from({ length: 128 }, (_, bin) => (bin < 64 ? 180 : 0)), 1],
    ["a quarter of the bins at 36", Uint8Array.from({ length: 128 }, (_, bin) => (bin % 4 === 0 ? 36 : 0)), 0.1],
    ["no bins", new Uint8Array(0), 0],
  ])("%s", (_, magnitudes, level) => {
    expect(levelOf(magnitudes)).toBeCloseTo(level, 10);
  });
});

describe("the bars", () => {
  // Worked by hand: bar r is 12 + max(0.12, level) × (0.45 + ((7r) mod 5) × 0.12) × (58 − 2|r − 8.5|).
  it.each([
    ["outer left bar, silent", 0, 0, 14.214],
    ["outer left bar, full", 0, 1, 30.45],
    ["a middle bar, half", 8, 0.5, 28.245],
    ["a middle bar, full", 9, 1, 12 + 0.81 * 57],
    ["outer right bar, full", 17, 1, 50.13],
    ["below the floor counts as the floor", 3, 0.05, 12 + 0.12 * 0.57 * 47],
  ])("%s", (_, bar, level, height) => {
    const heights = barHeights(level);
    expect(heights).toHaveLength(18);
    expect(heights[bar]).toBeCloseTo(height, 6);
  });

  it("is never flat: silence still shows bars above the 12-pixel base", () => {
    for (const height of barHeights(0)) expect(height).toBeGreaterThan(12);
  });
});
