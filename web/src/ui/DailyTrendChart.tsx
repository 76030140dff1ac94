import { memo, useCallback, useId } from "react";
import { Area, AreaChart, CartesianGrid, Tooltip, XAxis, YAxis } from "recharts";
import { useLocale } from "../i18n/I18nProvider";
import { formatMoney } from "../lib/money";
import { AXIS_TICK, TooltipBox, type TooltipArgs } from "./ChartParts";
import { MeasuredChart } from "./MeasuredChart";

export interface DailyPoint {
  /** The day as the axis and the tooltip write it. */
  label: string;
  /** The day's sum, rounded to cents. */
  total: number;
}

interface DailyTrendChartProps {
  points: readonly DailyPoint[];
  currency: string;
  /** The series' name in the tooltip. */
  seriesName: string;
  /** Which day labels the axis writes: every (n + 1)th, or as many as fit without touching. */
  labelInterval: number | "preserveStartEnd";
}

// The charting library compares its settings by identity and works its layout out again on any
// new one, so everything that does not follow the data is made once.
const MARGIN = { top: 8, right: 12, left: 4, bottom: 0 };
const DOT = { r: 2.5, fill: "currentColor" };

/** Spending per day as a filled curve with a dot on each day, in the text colour of its box. */
export const DailyTrendChart = memo(function DailyTrendChart({
  points,
  currency,
  seriesName,
  labelInterval,
}: DailyTrendChartProps) {
  const locale = useLocale();
  const fillId = useId();
  const moneyTick = useCallback((value: number) => formatMoney(value, currency, locale, 0), [currency, locale]);
  const tooltip = useCallback(
    ({ active, payload }: TooltipArgs) => {
      const point = payload?.[0]?.payload as DailyPoint | undefined;
      if (!active || !point) return null;
      return <TooltipBox heading={point.label} label={seriesName} value={point.total} />;
    },
    [seriesName],
  );
  return (
    <div className="h-64 text-zinc-900 dark:text-zinc-100" dir="ltr" data-chart="trend">
      <MeasuredChart>
        <AreaChart data={points as DailyPoint[]} margin={MARGIN}>
          <defs>
            <linearGradient id={fillId} x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor="currentColor" stopOpacity={0.3} />
              <stop offset="95%" stopColor="currentColor" stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid vertical={false} strokeOpacity={0.15} />
          <XAxis
            dataKey="label"
            interval={labelInterval}
            minTickGap={16}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
          />
          <YAxis width={84} tickLine={false} axisLine={false} tick={AXIS_TICK} tickFormatter={moneyTick} />
          <Tooltip content={tooltip} />
          <Area
            name={seriesName}
            type="monotone"
            dataKey="total"
            stroke="currentColor"
            strokeWidth={2}
            fill={`url(#${fillId})`}
            dot={DOT}
            isAnimationActive={false}
          />
        </AreaChart>
      </MeasuredChart>
    </div>
  );
});
