import { Skeleton } from "../../ui/Skeleton";

/** Stands in while the first read runs: the control row, the headline, three cards and a chart. */
export function StatsPlaceholder() {
  return (
    <div className="flex flex-col gap-4" aria-busy="true" data-placeholder>
      <Skeleton className="h-9 w-72" />
      <Skeleton className="h-40 w-full rounded-xl" />
      <div className="grid gap-4 sm:grid-cols-3">
        {[0, 1, 2].map((n) => (
          <Skeleton key={n} className="h-24 rounded-xl" />
        ))}
      </div>
      <Skeleton className="h-80 w-full rounded-xl" />
    </div>
  );
}
