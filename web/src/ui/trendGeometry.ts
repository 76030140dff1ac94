// The daily chart's geometry, apart from React so that its rules are checked as tables.

/**
 * Round steps for a money axis from 0: the step is 1, 2, 2.5 or 5 times a power of ten, as few
 * of them as cover `max` in at most `count - 1` steps. Nothing to show gives one tick at 0.
 */
export function moneyTicks(max: number, count = 5): number[] {
  if (!(max > 0) || !Number.isFinite(max)) return [0];
  const rough = max / Math.max(1, count - 1);
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 2.5, 5, 10].map((factor) => factor * power).find((candidate) => candidate >= rough * (1 - 1e-9))!;
  const steps = Math.ceil(max / step - 1e-9);
  // Steps of 2.5 × 10^k add float noise at every multiple; each tick is rounded to the step's digits.
  const digits = Math.max(0, -Math.floor(Math.log10(step)) + 1);
  return Array.from({ length: steps + 1 }, (_, i) => Number((i * step).toFixed(digits)));
}

export interface Point {
  x: number;
  y: number;
}

/**
 * A smooth curve through points ordered by x that never overshoots between two of them: each
 * point's slope is the smaller of its neighbours' slopes, zero at a peak or a trough (Steffen's
 * monotone rule), drawn as one cubic Bézier per gap.
 */
export function monotonePath(points: readonly Point[]): string {
  const n = points.length;
  if (n === 0) return "";
  const first = points[0]!;
  if (n === 1) return `M${first.x},${first.y}`;
  const gaps: number[] = [];
  const slopes: number[] = [];
  for (let i = 0; i < n - 1; i++) {
    const h = points[i + 1]!.x - points[i]!.x;
    gaps.push(h);
    slopes.push(h === 0 ? 0 : (points[i + 1]!.y - points[i]!.y) / h);
  }
  const tangents = new Array<number>(n);
  for (let i = 1; i < n - 1; i++) {
    const [s0, s1, h0, h1] = [slopes[i - 1]!, slopes[i]!, gaps[i - 1]!, gaps[i]!];
    const between = h0 + h1 === 0 ? 0 : (s0 * h1 + s1 * h0) / (h0 + h1);
    tangents[i] = (Math.sign(s0) + Math.sign(s1)) * Math.min(Math.abs(s0), Math.abs(s1), 0.5 * Math.abs(between));
  }
  if (n === 2) {
    tangents[0] = tangents[1] = slopes[0]!;
  } else {
    tangents[0] = (3 * slopes[0]! - tangents[1]!) / 2;
    tangents[n - 1] = (3 * slopes[n - 2]! - tangents[n - 2]!) / 2;
  }
  let path = `M${first.x},${first.y}`;
  for (let i = 0; i < n - 1; i++) {
    const [a, b] = [points[i]!, points[i + 1]!];
    const third = (b.x - a.x) / 3;
    path += `C${a.x + third},${a.y + third * tangents[i]!},${b.x - third},${b.y - third * tangents[i + 1]!},${b.x},${b.y}`;
  }
  return path;
}

/**
 * Which day labels the time axis writes. A number n writes every (n + 1)th from the first;
 * "preserveStartEnd" writes the first and the last, and between them each that keeps `gap`
 * pixels from the one before and from the last. `widths` are the labels' widths in order and
 * `xs` their centres.
 */
export function shownLabels(
  xs: readonly number[],
  widths: readonly number[],
  interval: number | "preserveStartEnd",
  gap: number,
): boolean[] {
  const n = xs.length;
  if (interval !== "preserveStartEnd") return xs.map((_, i) => i % (Math.max(0, Math.floor(interval)) + 1) === 0);
  const shown = xs.map(() => false);
  if (n === 0) return shown;
  shown[0] = true;
  if (n === 1) return shown;
  shown[n - 1] = true;
  // Distance between the facing edges of two labels, whichever way the axis runs.
  const apart = (i: number, j: number) => Math.abs(xs[i]! - xs[j]!) - (widths[i]! + widths[j]!) / 2;
  if (apart(0, n - 1) < gap) shown[n - 1] = false;
  let previous = 0;
  for (let i = 1; i < n - 1; i++) {
    if (apart(i, previous) >= gap && (!shown[n - 1] || apart(i, n - 1) >= gap)) {
      shown[i] = true;
      previous = i;
    }
  }
  return shown;
}

/** A label's centre moved just enough for its whole width to stay inside [0, width]. */
export function keptInside(centre: number, labelWidth: number, width: number): number {
  const half = labelWidth / 2;
  if (labelWidth >= width) return width / 2;
  return Math.min(Math.max(centre, half), width - half);
}

/** The index of the point nearest to `x` among centres ordered either way. */
export function nearestIndex(xs: readonly number[], x: number): number {
  let best = 0;
  for (let i = 1; i < xs.length; i++) if (Math.abs(xs[i]! - x) < Math.abs(xs[best]! - x)) best = i;
  return best;
}
