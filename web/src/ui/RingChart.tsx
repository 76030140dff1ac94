import { memo } from "react";
import { Cell, Pie, PieChart, Tooltip } from "recharts";
import { useLocale } from "../i18n/I18nProvider";
import { wholeNumber } from "../lib/money";
import { MeasuredChart } from "./MeasuredChart";
import { TooltipBox, useTooltipPresence, type TooltipArgs } from "./ChartParts";

export interface RingSlice {
  key: string;
  label: string;
  color: string;
  value: number;
}

interface RingChartProps {
  slices: RingSlice[];
  /** The figure in the centre, in `currency`. */
  total: number;
  currency: string;
  /** Tailwind height of the ring's box, e.g. "h-64"; a legend goes below it. */
  heightClass: string;
  innerRadius: string;
  outerRadius: string;
  hasLegend?: boolean;
}

function sliceTooltip({ active, payload }: TooltipArgs) {
  const slice = payload?.[0]?.payload as RingSlice | undefined;
  if (!active || !slice) return null;
  return <TooltipBox label={slice.label} value={slice.value} color={slice.color} />;
}

// The library's own margin, but none between the ring and the legend, as when it drew the legend.
const MARGIN_ABOVE_LEGEND = { top: 5, right: 5, bottom: 0, left: 5 };

/**
 * Category shares as a ring, with a whole-number total and its currency in the centre, and
 * optionally the categories below it. The legend is plain markup below a box of fixed height:
 * the library's own measured itself after every change of data and laid the ring out again, and
 * a ring sized by what the legend leaves would be redrawn a frame late whenever it wraps anew.
 */
export const RingChart = memo(function RingChart({
  slices,
  total,
  currency,
  heightClass,
  innerRadius,
  outerRadius,
  hasLegend = false,
}: RingChartProps) {
  const locale = useLocale();
  const [isTooltipShown, tooltipHandlers] = useTooltipPresence();
  return (
    <div dir="ltr" data-chart="share" {...tooltipHandlers}>
      <div className={`relative ${heightClass}`}>
        <MeasuredChart>
          <PieChart margin={hasLegend ? MARGIN_ABOVE_LEGEND : undefined}>
            <Pie
              data={slices}
              dataKey="value"
              nameKey="label"
              innerRadius={innerRadius}
              outerRadius={outerRadius}
              paddingAngle={1}
              stroke="none"
              isAnimationActive={false}
            >
              {slices.map((slice) => (
                <Cell key={slice.key} fill={slice.color} />
              ))}
            </Pie>
            {isTooltipShown && <Tooltip content={sliceTooltip} />}
          </PieChart>
        </MeasuredChart>
        <div
          className={`pointer-events-none absolute inset-x-0 bottom-0 flex flex-col items-center justify-center ${hasLegend ? "top-[5px]" : "top-0"}`}
        >
          <span className="text-xl font-semibold tabular-nums" data-ring-total>
            {wholeNumber(total, locale)}
          </span>
          <span className="text-xs text-zinc-500 dark:text-zinc-400">{currency}</span>
        </div>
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
