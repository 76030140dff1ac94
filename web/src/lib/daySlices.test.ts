import { describe, expect, it } from "vitest";
import { newestFirst, spanRun } from "./daySlices";

const rows = (...days: string[]) => days.map((date, id) => ({ id, date }));

describe("spanRun", () => {
  const list = rows("2025-03-31", "2025-03-01", "2025-03-01", "2025-02-28", "2024-02-29");
  it.each([
    ["the whole month with both ends", { first: "2025-03-01", last: "2025-03-31" }, [0, 3]],
    ["one day held twice", { first: "2025-03-01", last: "2025-03-01" }, [1, 3]],
    ["a leap day alone", { first: "2024-02-29", last: "2024-02-29" }, [4, 5]],
    ["after every row", { first: "2025-04-01", last: "2025-04-30" }, [0, 0]],
    ["before every row", { first: "2023-01-01", last: "2023-12-31" }, [5, 5]],
    ["a gap between rows", { first: "2025-03-02", last: "2025-03-30" }, [1, 1]],
  ])("%s", (_, span, [from, to]) => {
    expect(spanRun(list, span)).toEqual({ from, to });
  });

  it("finds nothing in an empty list", () => {
    expect(spanRun([], { first: "2025-01-01", last: "2025-12-31" })).toEqual({ from: 0, to: 0 });
  });
});

describe("newestFirst", () => {
  it("keeps a list already newest first as it is", () => {
    const list = rows("2025-03-02", "2025-03-02", "2025-03-01");
    expect(newestFirst(list)).toBe(list);
  });

  it("sorts a copy of any other list, rows of one day in their order, and leaves the list alone", () => {
    const list = rows("2025-03-01", "2025-03-02", "2025-03-01", "2025-03-03");
    expect(newestFirst(list).map((row) => row.id)).toEqual([3, 1, 0, 2]);
    expect(list.map((row) => row.id)).toEqual([0, 1, 2, 3]);
    expect(newestFirst(list)).toBe(newestFirst(list));
  });
});
