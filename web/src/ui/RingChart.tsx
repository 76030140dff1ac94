import { memo } from "react";
import { Cell, Legend, Pie, PieChart, Tooltip } from "recharts";
import { useLocale } from "../i18n/I18nProvider";
import { wholeNumber } from "../lib/money";
import { MeasuredChart } from "./MeasuredChart";
import { TooltipBox, type TooltipArgs } from "./ChartParts";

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
  /** Tailwind height of the chart area, e.g. "h-72". */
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

const LEGEND_STYLE = { fontSize: 12 };

/** Category shares as a ring, with a whole-number total and its currency in the centre. */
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
  return (
    <div className={`relative ${heightClass}`} dir="ltr" data-chart="share">
      <MeasuredChart>
        <PieChart>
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
          <Tooltip content={sliceTooltip} />
          {hasLegend && (
            <Legend verticalAlign="bottom" iconType="circle" itemSorter={null} wrapperStyle={LEGEND_STYLE} />
          )}
        </PieChart>
      </MeasuredChart>
      {/* With a legend at the bottom, the total stands in the ring's centre above it. */}
      <div
        className={`pointer-events-none absolute inset-x-0 top-0 flex flex-col items-center justify-center ${hasLegend ? "bottom-9" : "bottom-0"}`}
      >
        <span className="text-xl font-semibold tabular-nums" data-ring-total>
          {wholeNumber(total, locale)}
        </span>
        <span className="text-xs text-zinc-500 dark:text-zinc-400">{currency}</span>
      </div>
    </div>
  );
});
