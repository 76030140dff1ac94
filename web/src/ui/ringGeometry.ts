/** A slice's arc, in degrees counted anticlockwise from three o'clock. */
export interface Arc {
  start: number;
  end: number;
}

/**
 * The arcs of slices of `values` around a full ring, from three o'clock anticlockwise, with
 * `gap` degrees between neighbours. A slice of nothing (or less) gets no arc, and takes no gap.
 */
export function ringArcs(values: readonly number[], gap: number): (Arc | null)[] {
  const drawn = values.filter((value) => value > 0);
  const sum = drawn.reduce((total, value) => total + value, 0);
  if (!(sum > 0) || !Number.isFinite(sum)) return values.map(() => null);
  const gaps = drawn.length > 1 ? gap * drawn.length : 0;
  const share = (360 - gaps) / sum;
  let at = 0;
  return values.map((value) => {
    if (!(value > 0)) return null;
    const arc = { start: at, end: at + value * share };
    at = arc.end + (drawn.length > 1 ? gap : 0);
    return arc;
  });
}

/** A point at `angle` degrees on a circle of `radius` around the origin; `mirrored` swaps left and right. */
function point(radius: number, angle: number, mirrored: boolean): string {
  const radians = (angle * Math.PI) / 180;
  const x = radius * Math.cos(radians) * (mirrored ? -1 : 1);
  const y = -radius * Math.sin(radians);
  return `${round(x)},${round(y)}`;
}

const round = (value: number) => Math.round(value * 1000) / 1000;

/**
 * The outline of a ring's slice between radii `inner` and `outer` around the origin, in SVG's
 * coordinates. Mirrored, the ring turns the other way from nine o'clock, as a right-to-left page
 * reads it. A whole ring is drawn as two halves, since an arc cannot end where it starts.
 */
export function slicePath({ start, end }: Arc, inner: number, outer: number, mirrored: boolean): string {
  if (end - start >= 359.999) {
    return [
      slicePath({ start: 0, end: 180 }, inner, outer, mirrored),
      slicePath({ start: 180, end: 360 }, inner, outer, mirrored),
    ].join(" ");
  }
  const large = end - start > 180 ? 1 : 0;
  // Anticlockwise on screen is SVG's sweep 0; the mirror turns it round.
  const outward = mirrored ? 1 : 0;
  const inward = 1 - outward;
  return [
    `M${point(outer, start, mirrored)}`,
    `A${outer},${outer} 0 ${large} ${outward} ${point(outer, end, mirrored)}`,
    `L${point(inner, end, mirrored)}`,
    `A${inner},${inner} 0 ${large} ${inward} ${point(inner, start, mirrored)}`,
    "Z",
  ].join(" ");
}
