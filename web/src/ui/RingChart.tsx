import { memo, useMemo, useRef, useState, type FocusEvent, type PointerEvent } from "react";
import { useLocale } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { tooltipNumber, wholeNumber } from "../lib/money";
import { TooltipBox, type ChartRow } from "./ChartParts";
import { cn } from "./cn";
import { ringArcs, slicePath } from "./ringGeometry";

interface RingChartProps {
  slices: readonly ChartRow[];
  /** The chart's name for screen readers, usually its card's title. */
  title: string;
  /** The figure in the centre, in `currency`. */
  total: number;
  currency: string;
  /** Tailwind height of the ring's box, e.g. "h-64"; a legend goes below it. */
  heightClass: string;
  /** Radii in percent of half the box's shorter side. */
  innerRadius: number;
  outerRadius: number;
  hasLegend?: boolean;
}

/** Degrees left empty between two slices. */
const GAP = 1;

interface Pointed {
  key: string;
  /** Where the tooltip is anchored, in pixels from the box's top left corner. */
  x: number;
  y: number;
}

/**
 * Category shares as a ring, with a whole-number total and its currency in the centre, and
 * optionally the categories below it. Drawn at a fixed scale that the browser fits to the box, so
 * a change of data measures nothing; in a right-to-left page the ring turns the other way and
 * the legend and tooltip read from the right.
 */
export const RingChart = memo(function RingChart({
  slices,
  title,
  total,
  currency,
  heightClass,
  innerRadius,
  outerRadius,
  hasLegend = false,
}: RingChartProps) {
  const locale = useLocale();
  const isMirrored = direction(locale) === "rtl";
  const box = useRef<HTMLDivElement>(null);
  const [pointed, setPointed] = useState<Pointed | null>(null);
  const arcs = useMemo(
    () =>
      ringArcs(
        slices.map((slice) => slice.amount),
        GAP,
      ),
    [slices],
  );
  const active = pointed && slices.find((slice) => slice.key === pointed.key);

  const anchorAt = (key: string, clientX: number, clientY: number) => {
    const corner = box.current?.getBoundingClientRect();
    if (corner) setPointed({ key, x: clientX - corner.left, y: clientY - corner.top });
  };
  const onPointer = (key: string) => (event: PointerEvent<SVGPathElement>) =>
    anchorAt(key, event.clientX, event.clientY);
  const onFocus = (key: string) => (event: FocusEvent<SVGPathElement>) => {
    const shape = event.currentTarget.getBoundingClientRect();
    anchorAt(key, shape.left + shape.width / 2, shape.top + shape.height / 2);
  };

  return (
    <div data-chart="share">
      <div ref={box} className={`relative ${heightClass}`} onPointerLeave={() => setPointed(null)}>
        <div className={cn("absolute inset-x-[5px] top-[5px]", hasLegend ? "bottom-0" : "bottom-[5px]")}>
          <svg role="group" aria-label={title} viewBox="-100 -100 200 200" className="block size-full">
            {slices.map((slice, i) => {
              const arc = arcs[i];
              if (!arc) return null;
              return (
                <path
                  key={slice.key}
                  d={slicePath(arc, innerRadius, outerRadius, isMirrored)}
                  fill={slice.color}
                  tabIndex={0}
                  role="img"
                  aria-label={`${slice.label}: ${tooltipNumber(slice.amount, locale)}`}
                  className="outline-none focus-visible:stroke-zinc-400 focus-visible:[stroke-width:2]"
                  onPointerEnter={onPointer(slice.key)}
                  onPointerMove={onPointer(slice.key)}
                  onPointerLeave={() => setPointed(null)}
                  onFocus={onFocus(slice.key)}
                  onBlur={() => setPointed(null)}
                  data-slice-shape={slice.key}
                />
              );
            })}
          </svg>
        </div>
        <div
          className={`pointer-events-none absolute inset-x-0 bottom-0 flex flex-col items-center justify-center ${hasLegend ? "top-[5px]" : "top-0"}`}
        >
          <span className="text-xl font-semibold tabular-nums" data-ring-total>
            {wholeNumber(total, locale)}
          </span>
          <span className="text-xs text-zinc-500 dark:text-zinc-400">{currency}</span>
        </div>
        {pointed && active && (
          <div
            className="pointer-events-none absolute z-10"
            // Beside the pointer, on the side the page reads towards.
            style={{
              top: pointed.y + 10,
              left: pointed.x + (isMirrored ? -10 : 10),
              transform: isMirrored ? "translateX(-100%)" : undefined,
            }}
            data-tooltip
          >
            <TooltipBox label={active.label} value={active.amount} color={active.color} />
          </div>
        )}
      </div>
      {hasLegend && (
        <ul className="mx-[5px] mb-[5px] text-center text-xs" data-legend>
          {slices.map((slice) => (
            <li key={slice.key} className="me-2.5 inline-block whitespace-nowrap" data-slice={slice.key}>
              <span
                aria-hidden
                className="me-1 inline-block size-3.5 rounded-full align-middle"
                style={{ backgroundColor: slice.color }}
              />
              <span className="wrap-break-word whitespace-normal" style={{ color: slice.color }} data-label>
                {slice.label}
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
});
