import { memo, useState } from "react";
import { useLocale } from "../i18n/I18nProvider";
import { tooltipNumber } from "../lib/money";
import { TooltipBox, type ChartRow } from "./ChartParts";
import { cn } from "./cn";

interface CategoryBarChartProps {
  rows: readonly ChartRow[];
  /** The chart's name for screen readers, usually its card's title. */
  title: string;
  /** Each bar's row, in pixels; the bar fills most of it. */
  rowHeight: number;
  /** The label column, in pixels. */
  labelWidth: number;
  /** The label as the axis writes it; the tooltip and screen readers get it whole. */
  shortLabel: (label: string) => string;
  /** The amount's name in the tooltip. */
  amountName: string;
  /** When given, written just past the end of each bar. */
  amountLabel?: (amount: number) => string;
}

/** A bar's length in percent of the longest, which fills its track. */
export function barShare(amount: number, longest: number): number {
  if (!(longest > 0) || !(amount > 0)) return 0;
  return Math.min(100, (amount / longest) * 100);
}

/**
 * Spending per category as horizontal bars, largest first as given. Plain boxes in the page's
 * flow: the labels sit at the start of the line and the bars grow towards its end, in either
 * direction, and a change of data is one layout, with nothing measured.
 */
export const CategoryBarChart = memo(function CategoryBarChart({
  rows,
  title,
  rowHeight,
  labelWidth,
  shortLabel,
  amountName,
  amountLabel,
}: CategoryBarChartProps) {
  const locale = useLocale();
  const [pointed, setPointed] = useState<string | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const active = pointed ?? focused;
  const longest = rows.reduce((most, row) => Math.max(most, row.amount), 0);
  return (
    <ul
      aria-label={title}
      className="py-1 text-zinc-900 dark:text-zinc-100"
      data-chart="bars"
      onPointerLeave={() => setPointed(null)}
    >
      {rows.map((row) => (
        <li
          key={row.key}
          // Focusable so that keyboard users reach the tooltip with the bar's amount.
          // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex
          tabIndex={0}
          className={cn(
            "relative flex items-center rounded-sm outline-none focus-visible:ring-2 focus-visible:ring-zinc-400",
            active === row.key && "bg-zinc-900/6 dark:bg-zinc-100/6",
          )}
          style={{ height: rowHeight }}
          onPointerEnter={() => setPointed(row.key)}
          onFocus={() => setFocused(row.key)}
          onBlur={() => setFocused((key) => (key === row.key ? null : key))}
          data-bar={row.key}
        >
          <span
            aria-hidden
            className="shrink-0 truncate pe-2 text-xs [unicode-bidi:plaintext] ltr:text-right rtl:text-left"
            style={{ width: labelWidth }}
            data-bar-label
          >
            {shortLabel(row.label)}
          </span>
          <span className="sr-only">{`${row.label}, ${amountName}: ${amountLabel?.(row.amount) ?? tooltipNumber(row.amount, locale)}`}</span>
          <span aria-hidden className={cn("h-4/5 min-w-0 flex-1", amountLabel ? "pe-18" : "pe-4")}>
            <span
              className="relative block h-full rounded-[4px]"
              style={{ width: `${barShare(row.amount, longest)}%`, backgroundColor: row.color }}
              data-bar-shape
            >
              {amountLabel && (
                <span className="absolute start-full top-1/2 -translate-y-1/2 ps-1.5 text-xs whitespace-nowrap text-zinc-600 tabular-nums dark:text-zinc-300">
                  {amountLabel(row.amount)}
                </span>
              )}
            </span>
          </span>
          {active === row.key && (
            <div className="pointer-events-none absolute top-full z-10 mt-1" style={{ insetInlineStart: labelWidth }}>
              <TooltipBox heading={row.label} label={amountName} value={row.amount} color={row.color} />
            </div>
          )}
        </li>
      ))}
    </ul>
  );
});
