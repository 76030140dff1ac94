import { memo, useCallback, useId } from "react";
import { Area, AreaChart, CartesianGrid, Tooltip, XAxis, YAxis } from "recharts";
import { useLocale } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { formatMoney } from "../lib/money";
import { AXIS_TICK, NO_GRID_POINTS, TooltipBox, useTooltipPresence, type TooltipArgs } from "./ChartParts";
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
const MIRRORED_MARGIN = { top: 8, right: 4, left: 12, bottom: 0 };
// In a right-to-left page the tooltip opens on the pointer's left, the side the page reads towards.
const TOWARDS_LEFT = { x: true, y: false };

/** A day's dot, drawn as the library draws it, without sifting its props once per day. */
function dayDot({ cx, cy, index }: { cx?: number; cy?: number; index: number }) {
  return <circle key={index} cx={cx} cy={cy} r={2.5} fill="currentColor" stroke="currentColor" strokeWidth={2} />;
}

/**
 * Spending per day as a filled curve with a dot on each day, in the text colour of its box. Time
 * runs the way the page reads, with the money axis at the line's start. The drawing itself stays
 * left to right (the library anchors its labels by it) and is mirrored by its axes instead.
 */
export const DailyTrendChart = memo(function DailyTrendChart({
  points,
  currency,
  seriesName,
  labelInterval,
}: DailyTrendChartProps) {
  const locale = useLocale();
  const isMirrored = direction(locale) === "rtl";
  const fillId = useId();
  const [isTooltipShown, tooltipHandlers] = useTooltipPresence();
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
    <div className="h-64 text-zinc-900 dark:text-zinc-100" dir="ltr" data-chart="trend" {...tooltipHandlers}>
      <MeasuredChart>
        <AreaChart data={points as DailyPoint[]} margin={isMirrored ? MIRRORED_MARGIN : MARGIN}>
          <defs>
            <linearGradient id={fillId} x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor="currentColor" stopOpacity={0.3} />
              <stop offset="95%" stopColor="currentColor" stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid vertical={false} verticalCoordinatesGenerator={NO_GRID_POINTS} strokeOpacity={0.15} />
          <XAxis
            dataKey="label"
            reversed={isMirrored}
            interval={labelInterval}
            minTickGap={16}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
          />
          {/* Every tick of the few the scale makes fits: the library need not measure their labels. */}
          <YAxis
            orientation={isMirrored ? "right" : "left"}
            interval={0}
            width={84}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
            tickFormatter={moneyTick}
          />
          {isTooltipShown && <Tooltip content={tooltip} reverseDirection={isMirrored ? TOWARDS_LEFT : undefined} />}
          <Area
            name={seriesName}
            type="monotone"
            dataKey="total"
            stroke="currentColor"
            strokeWidth={2}
            fill={`url(#${fillId})`}
            dot={dayDot}
            isAnimationActive={false}
          />
        </AreaChart>
      </MeasuredChart>
    </div>
  );
});
