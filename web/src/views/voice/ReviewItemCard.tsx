import { lazy, Suspense } from "react";
import type { ReviewItemProps } from "./ReviewItemForm";

// The review's form is its own chunk. Once fetched (see preloadReview) it draws at once, so a
// review never shows its transcript before its items.
let loaded: typeof import("./ReviewItemForm") | null = null;
const load = () =>
  import("./ReviewItemForm").then((module) => {
    loaded = module;
    return module;
  });
const LazyForm = lazy(() => load().then((module) => ({ default: module.ReviewItemForm })));

/** Fetches the review's form ahead of the first review. */
export function preloadReview(): Promise<unknown> {
  return loaded ? Promise.resolve(loaded) : load();
}

export function ReviewItemCard(props: ReviewItemProps) {
  if (loaded) return <loaded.ReviewItemForm {...props} />;
  return (
    <Suspense fallback={<li className="min-h-40 rounded-xl border border-zinc-200 dark:border-zinc-800" aria-busy />}>
      <LazyForm {...props} />
    </Suspense>
  );
}
