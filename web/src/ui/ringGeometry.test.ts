import { describe, expect, it } from "vitest";
import { ringArcs, slicePath } from "./ringGeometry";

describe("ringArcs", () => {
  it.each([
    { case: "one slice takes the whole ring, with no gap", values: [5], arcs: [[0, 360]] },
    {
      case: "shares follow the values, a gap after each",
      values: [3, 1],
      arcs: [
        [0, 268.5],
        [269.5, 359],
      ],
    },
    {
      case: "slices of nothing or less are left out and take no gap",
      values: [0, 2, -4, 2],
      arcs: [null, [0, 179], null, [180, 359]],
    },
    { case: "nothing at all draws nothing", values: [0, 0], arcs: [null, null] },
    { case: "an endless value draws nothing", values: [Infinity, 1], arcs: [null, null] },
  ])("$case", ({ values, arcs }) => {
    expect(ringArcs(values, 1).map((arc) => arc && [arc.start, arc.end])).toEqual(arcs);
  });
});

describe("slicePath", () => {
  // The quarter from three o'clock to noon: on screen, up and to the right of the centre.
  const quarter = { start: 0, end: 90 };

  it("turns anticlockwise from three o'clock, and the other way from nine o'clock mirrored", () => {
    expect(slicePath(quarter, 50, 100, false)).toBe("M100,0 A100,100 0 0 0 0,-100 L0,-50 A50,50 0 0 1 50,0 Z");
    expect(slicePath(quarter, 50, 100, true)).toBe("M-100,0 A100,100 0 0 1 0,-100 L0,-50 A50,50 0 0 0 -50,0 Z");
  });

  it("takes the long way round for a slice over half the ring", () => {
    expect(slicePath({ start: 0, end: 270 }, 50, 100, false)).toContain("A100,100 0 1 0 0,100");
  });

  it("draws a whole ring as two halves, since one arc cannot end where it starts", () => {
    const whole = slicePath({ start: 0, end: 360 }, 50, 100, false);
    expect(whole.match(/M/g)).toHaveLength(2);
    expect(whole).toContain("M-100,0");
  });
});
