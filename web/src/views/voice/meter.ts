// The input level and the bars that show it while a recording runs.

export const METER_BARS = 18;

/** The level, 0 to 1, from the analyser's byte magnitudes; speech rarely passes a mean of 90. */
export function levelOf(magnitudes: Uint8Array): number {
  if (magnitudes.length === 0) return 0;
  let sum = 0;
  for (const value of magnitudes) sum += value;
  return Math.min(1, sum / magnitudes.length / 90);
}

/**
 * Bar heights in pixels: highest in the middle, uneven from bar to bar, and never flat, so the
 * meter still moves a little in silence.
 */
export function barHeights(level: number): number[] {
  const shown = Math.max(0.12, level);
  return Array.from(
    { length: METER_BARS },
    (_, bar) => 12 + shown * (0.45 + ((7 * bar) % 5) * 0.12) * (58 - 2 * Math.abs(bar - 8.5)),
  );
}
