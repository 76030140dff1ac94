import { memo, useCallback, useMemo } from "react";
import { Bar, BarChart, Cell, Tooltip, XAxis, YAxis } from "recharts";
import { useTranslations } from "../../i18n/I18nProvider";
import { roundHalfUp } from "../../lib/money";
import { AXIS_TICK, BAR_CURSOR, useTooltipPresence, TooltipBox, type TooltipArgs } from "../../ui/ChartParts";
import { DailyTrendChart } from "../../ui/DailyTrendChart";
import { MeasuredChart } from "../../ui/MeasuredChart";
import { RingChart, type RingSlice } from "../../ui/RingChart";
import { barLabel, TOP_CATEGORIES, type CategoryRow, type TrendPoint } from "./statistics";

export const TrendChart = memo(function TrendChart({
  points,
  currency,
}: {
  points: readonly TrendPoint[];
  currency: string;
}) {
  const t = useTranslations("account.dashboard");
  return (
    <DailyTrendChart points={points} currency={currency} seriesName={t("total")} labelInterval="preserveStartEnd" />
  );
});

interface CategoryChartProps {
  rows: readonly CategoryRow[];
  uncategorized: string;
}

export const ShareChart = memo(function ShareChart({
  rows,
  uncategorized,
  total,
  currency,
}: CategoryChartProps & { total: number; currency: string }) {
  const slices = useMemo(
    () =>
      rows.map((row): RingSlice => ({
        key: row.key,
        label: row.name ?? uncategorized,
        color: row.color,
        value: row.amount,
      })),
    [rows, uncategorized],
  );
  return (
    <RingChart
      slices={slices}
      total={total}
      currency={currency}
      heightClass="h-64"
      innerRadius="60%"
      outerRadius="85%"
    />
  );
});

const BAR_MARGIN = { top: 4, right: 16, left: 4, bottom: 4 };

export const TopCategoriesChart = memo(function TopCategoriesChart({ rows, uncategorized }: CategoryChartProps) {
  const t = useTranslations("account.dashboard");
  const total = t("total");
  const bars = useMemo(
    () =>
      rows.slice(0, TOP_CATEGORIES).map((row): RingSlice => ({
        key: row.key,
        label: row.name ?? uncategorized,
        color: row.color,
        value: roundHalfUp(row.amount, 2),
      })),
    [rows, uncategorized],
  );
  const [isTooltipShown, tooltipHandlers] = useTooltipPresence();
  const height = bars.length * 36 + 24;
  const tooltip = useCallback(
    ({ active, payload }: TooltipArgs) => {
      const bar = payload?.[0]?.payload as RingSlice | undefined;
      if (!active || !bar) return null;
      return <TooltipBox heading={bar.label} label={total} value={bar.value} color={bar.color} />;
    },
    [total],
  );
  return (
    <div
      className="text-zinc-900 dark:text-zinc-100"
      dir="ltr"
      data-chart="bars"
      style={{ height }}
      {...tooltipHandlers}
    >
      <MeasuredChart height={height}>
        <BarChart data={bars} layout="vertical" margin={BAR_MARGIN}>
          <XAxis type="number" hide />
          <YAxis
            type="category"
            dataKey="label"
            width={128}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
            tickFormatter={barLabel}
          />
          {isTooltipShown && <Tooltip cursor={BAR_CURSOR} content={tooltip} />}
          <Bar dataKey="value" radius={4} isAnimationActive={false}>
            {bars.map((bar) => (
              <Cell key={bar.key} fill={bar.color} />
            ))}
          </Bar>
        </BarChart>
      </MeasuredChart>
    </div>
  );
});
