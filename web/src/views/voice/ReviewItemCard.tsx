import { lazy, Suspense } from "react";
import type { ReviewItemProps } from "./ReviewItemForm";

// The review's form is its own chunk, fetched when a first review is shown: Home does not wait for it.
const ReviewItemForm = lazy(() => import("./ReviewItemForm").then((m) => ({ default: m.ReviewItemForm })));

export function ReviewItemCard(props: ReviewItemProps) {
  return (
    <Suspense fallback={<li className="min-h-40 rounded-xl border border-zinc-200 dark:border-zinc-800" aria-busy />}>
      <ReviewItemForm {...props} />
    </Suspense>
  );
}
