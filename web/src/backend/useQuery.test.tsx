import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import type { QueryDef } from "./cache";
import { QueryCacheProvider, useQuery, useQueryCache } from "./useQuery";

afterEach(cleanup);

it("views of one entry share a read, show its data and read again after an invalidation", async () => {
  let reads = 0;
  const def: QueryDef<string> = {
    key: ["categories", "enabled"],
    staleTime: 300_000,
    tables: ["categories"],
    read: async () => ({ data: `read ${++reads}`, error: null }),
  };
  let invalidate: (key: readonly string[]) => void = () => {};
  function View({ id }: { id: string }) {
    const { data, status } = useQuery(def);
    invalidate = useQueryCache().invalidate;
    return <p data-testid={id}>{status === "success" ? data : status}</p>;
  }
  render(
    <QueryCacheProvider>
      <View id="a" />
      <View id="b" />
    </QueryCacheProvider>,
  );
  expect(screen.getByTestId("a").textContent).toBe("pending");
  await screen.findByText("read 1", { selector: "[data-testid=b]" });
  expect(screen.getByTestId("a").textContent).toBe("read 1");
  expect(reads).toBe(1);

  await act(async () => invalidate(["categories"]));
  await screen.findByText("read 2", { selector: "[data-testid=a]" });
  expect(reads).toBe(2);
});
