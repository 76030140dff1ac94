// The daily chart's geometry, apart from React so that its rules are checked as tables.

/**
 * The ticks of a money axis written in whole units, from 0 to at least `max`: `count` of them,
 * evenly spaced, the step being the rough step rounded up to a twentieth of the power of ten
 * above it (a tenth for steps under ten) so that it stays a round figure. Under four units
 * the ticks are the whole units up to `max`; nothing to show gives one tick at 0.
 */
export function moneyTicks(max: number, count = 5): number[] {
  if (!(max > 0) || !Number.isFinite(max)) return [0];
  const steps = Math.max(1, count - 1);
  const rough = max / steps;
  if (rough < 1) return Array.from({ length: Math.ceil(max) + 1 }, (_, i) => i);
  const digits = Math.floor(Math.log10(rough)) + 1;
  const share = digits === 1 ? 0.1 : 0.05;
  // A hair under each multiple counts as on it, so that float noise never adds a step; the
  // step is a whole number, rounded back from the float product.
  const step = Math.round(Math.ceil(rough / 10 ** digits / share - 1e-9) * share * 10 ** digits);
  return Array.from({ length: steps + 1 }, (_, i) => i * step);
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
