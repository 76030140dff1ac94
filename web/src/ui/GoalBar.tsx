import { cn } from "./cn";

/** Spending against a goal: filled to the percentage, at most full, in the error colour above 100. */
export function GoalBar({ label, percent }: { label: string; percent: number }) {
  const filled = Math.min(100, Math.max(0, Number.isFinite(percent) ? percent : 0));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(filled)}
      className="h-2 overflow-hidden rounded-full bg-zinc-100 dark:bg-zinc-800"
    >
      <div
        className={cn(
          "h-full rounded-full",
          percent > 100 ? "bg-red-600 dark:bg-red-500" : "bg-zinc-900 dark:bg-zinc-100",
        )}
        style={{ width: `${filled}%` }}
      />
    </div>
  );
}
