import { describe, expect, it } from "vitest";
import { keptInside, monotonePath, moneyTicks, nearestIndex, shownLabels } from "./trendGeometry";

describe("moneyTicks", () => {
  it.each([
    { case: "round steps reaching past the largest day", max: 580, ticks: [0, 150, 300, 450, 600] },
    { case: "a largest day on a step ends there", max: 400, ticks: [0, 100, 200, 300, 400] },
    { case: "steps of a quarter of a hundred", max: 90, ticks: [0, 25, 50, 75, 100] },
    { case: "steps under ten are whole", max: 9.5, ticks: [0, 3, 6, 9, 12] },
    { case: "cents only reach the first whole unit", max: 0.3, ticks: [0, 1] },
    { case: "a few units are counted one by one", max: 2.5, ticks: [0, 1, 2, 3] },
    { case: "a large month", max: 123_456, ticks: [0, 35_000, 70_000, 105_000, 140_000] },
    { case: "nothing spent", max: 0, ticks: [0] },
    { case: "a refund only", max: -5, ticks: [0] },
    { case: "an endless value", max: Infinity, ticks: [0] },
  ])("$case", ({ max, ticks }) => {
    expect(moneyTicks(max)).toEqual(ticks);
  });
});

describe("monotonePath", () => {
  // The curve's y at its control points, which bound it between two days.
  const controlYs = (path: string) =>
    [...path.matchAll(/C([^C]+)/g)].flatMap((m) => {
      const n = m[1]!.split(",").map(Number);
      return [n[1]!, n[3]!];
    });

  it("never swings above a peak or below a trough between days", () => {
    const points = [
      { x: 0, y: 100 },
      { x: 10, y: 0 },
      { x: 20, y: 100 },
      { x: 30, y: 100 },
      { x: 40, y: 50 },
    ];
    const ys = controlYs(monotonePath(points));
    expect(Math.min(...ys)).toBeGreaterThanOrEqual(0);
    expect(Math.max(...ys)).toBeLessThanOrEqual(100);
  });

  it.each([
    { case: "no days draw nothing", points: [], path: "" },
    { case: "one day is a point", points: [{ x: 5, y: 7 }], path: "M5,7" },
    {
      case: "two days are a straight line",
      points: [
        { x: 0, y: 0 },
        { x: 30, y: 30 },
      ],
      path: "M0,0C10,10,20,20,30,30",
    },
  ])("$case", ({ points, path }) => {
    expect(monotonePath(points)).toBe(path);
  });
});

describe("shownLabels", () => {
  const xs = [0, 30, 60, 90, 120, 150];
  it.each([
    { case: "every label", interval: 0, widths: xs.map(() => 20), shown: [1, 1, 1, 1, 1, 1] },
    { case: "every third from the first", interval: 2, widths: xs.map(() => 20), shown: [1, 0, 0, 1, 0, 0] },
    {
      case: "first and last kept, and those between that keep their distance",
      interval: "preserveStartEnd" as const,
      widths: xs.map(() => 30),
      shown: [1, 0, 1, 0, 0, 1],
    },
    {
      case: "an axis running right to left keeps the same labels",
      interval: "preserveStartEnd" as const,
      widths: xs.map(() => 30),
      shown: [1, 0, 1, 0, 0, 1],
      mirrored: true,
    },
    {
      case: "the last goes when it would touch the first",
      interval: "preserveStartEnd" as const,
      widths: [200, 200, 200, 200, 200, 200],
      shown: [1, 0, 0, 0, 0, 0],
    },
  ])("$case", ({ interval, widths, shown, mirrored }) => {
    const centres = mirrored ? xs.map((x) => 150 - x) : xs;
    expect(shownLabels(centres, widths, interval, 16).map(Number)).toEqual(shown);
  });
});

describe("keptInside", () => {
  it.each([
    { case: "a label well inside stays", centre: 100, width: 40, centreAfter: 100 },
    { case: "a label past the start moves in", centre: 5, width: 40, centreAfter: 20 },
    { case: "a label past the end moves in", centre: 295, width: 40, centreAfter: 280 },
    { case: "a label wider than the box is centred", centre: 5, width: 400, centreAfter: 150 },
  ])("$case", ({ centre, width, centreAfter }) => {
    expect(keptInside(centre, width, 300)).toBe(centreAfter);
  });
});

describe("nearestIndex", () => {
  it.each([
    { xs: [10, 20, 30], x: 24, index: 1 },
    { xs: [30, 20, 10], x: 24, index: 1 },
    { xs: [30, 20, 10], x: 100, index: 0 },
    { xs: [5], x: -50, index: 0 },
  ])("$x among $xs is $index", ({ xs, x, index }) => {
    expect(nearestIndex(xs, x)).toBe(index);
  });
});
