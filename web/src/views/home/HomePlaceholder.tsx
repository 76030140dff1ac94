import { Card, CardContent, CardHeader } from "../../ui/Card";
import { Skeleton } from "../../ui/Skeleton";

/** Stands in while the first reads of expenses, categories, wallets or currencies run. */
export function HomePlaceholder() {
  return (
    <div className="flex flex-col gap-4" aria-busy="true" data-placeholder>
      <Skeleton className="h-8 w-48" />
      <div className="grid gap-4 sm:grid-cols-3">
        {[0, 1, 2].map((n) => (
          <Card key={n}>
            <CardHeader className="pb-2">
              <Skeleton className="h-4 w-24" />
            </CardHeader>
            <CardContent>
              <Skeleton className="h-8 w-32" />
            </CardContent>
          </Card>
        ))}
      </div>
      <Skeleton className="h-64 w-full rounded-xl" />
      <Skeleton className="h-80 w-full rounded-xl" />
    </div>
  );
}
