import { memo, useCallback, useMemo } from "react";
import { Bar, BarChart, Cell, LabelList, Tooltip, XAxis, YAxis } from "recharts";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { dayStart } from "../../lib/dates";
import { formatMoney, roundHalfUp } from "../../lib/money";
import {
  AXIS_TICK,
  BAR_CURSOR,
  useTooltipPresence,
  ChartCard,
  TooltipBox,
  type TooltipArgs,
} from "../../ui/ChartParts";
import { DailyTrendChart } from "../../ui/DailyTrendChart";
import { MeasuredChart } from "../../ui/MeasuredChart";
import { RingChart, type RingSlice } from "../../ui/RingChart";
import { cutLabel, skippedLabels, type DailyTotal } from "./summary";
import type { CategorySpending } from "../../expense/categories";

// Day labels follow the system's locale, as the chart's own texts do.
const dayLabelFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" });

export const DailySpendingChart = memo(function DailySpendingChart({
  daily,
  currency,
}: {
  daily: readonly DailyTotal[];
  currency: string;
}) {
  const t = useTranslations("account.expenses");
  const points = useMemo(
    () =>
      daily.map(({ day, total }) => ({
        label: dayLabelFormat.format(dayStart(day) ?? new Date(NaN)),
        total: roundHalfUp(total, 2),
      })),
    [daily],
  );
  return (
    <ChartCard title={t("dailySpending")} section="daily-spending">
      <DailyTrendChart
        points={points}
        currency={currency}
        seriesName="Total"
        labelInterval={skippedLabels(points.length)}
      />
    </ChartCard>
  );
});

interface GroupChartProps {
  groups: readonly CategorySpending[];
  currency: string;
  uncategorized: string;
}

function slices(groups: readonly CategorySpending[], uncategorized: string): RingSlice[] {
  return groups.map((group) => ({
    key: group.key,
    label: group.name ?? uncategorized,
    color: group.color,
    value: roundHalfUp(group.amount, 2),
  }));
}

const BAR_MARGIN = { top: 4, right: 72, left: 8, bottom: 4 };
// The axis hands its formatter the tick's index too, which is not a length.
const barTick = (label: string) => cutLabel(label);

export const MonthlySpendingChart = memo(function MonthlySpendingChart({
  groups,
  currency,
  uncategorized,
}: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const data = useMemo(() => slices(groups, uncategorized), [groups, uncategorized]);
  const centre = data.reduce((sum, slice) => sum + slice.value, 0);
  return (
    <ChartCard title={t("monthlySpending")} section="monthly-spending">
      <RingChart
        slices={data}
        total={centre}
        currency={currency}
        heightClass="h-62"
        innerRadius="55%"
        outerRadius="80%"
        hasLegend
      />
    </ChartCard>
  );
});

export const CategoryBarsChart = memo(function CategoryBarsChart({ groups, currency, uncategorized }: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const data = useMemo(() => slices(groups, uncategorized), [groups, uncategorized]);
  const totalSpent = t("totalSpent");
  const height = Math.max(160, data.length * 40 + 24);
  const [isTooltipShown, tooltipHandlers] = useTooltipPresence();
  const tooltip = useCallback(
    ({ active, payload }: TooltipArgs) => {
      const bar = payload?.[0]?.payload as RingSlice | undefined;
      if (!active || !bar) return null;
      return <TooltipBox heading={bar.label} label={totalSpent} value={bar.value} color={bar.color} />;
    },
    [totalSpent],
  );
  const valueLabel = useCallback(
    (value: unknown) => formatMoney(Number(value), currency, locale, 0),
    [currency, locale],
  );
  return (
    <ChartCard title={t("spendingByCategory")} section="spending-by-category">
      <div className="text-zinc-900 dark:text-zinc-100" dir="ltr" style={{ height }} {...tooltipHandlers}>
        <MeasuredChart height={height}>
          <BarChart data={data} layout="vertical" margin={BAR_MARGIN}>
            <XAxis type="number" hide />
            <YAxis
              type="category"
              dataKey="label"
              width={124}
              tickLine={false}
              axisLine={false}
              tick={AXIS_TICK}
              tickFormatter={barTick}
            />
            {isTooltipShown && <Tooltip cursor={BAR_CURSOR} content={tooltip} />}
            <Bar dataKey="value" radius={4} isAnimationActive={false}>
              {data.map((bar) => (
                <Cell key={bar.key} fill={bar.color} />
              ))}
              <LabelList
                dataKey="value"
                position="right"
                className="fill-zinc-600 text-xs dark:fill-zinc-300"
                formatter={valueLabel}
              />
            </Bar>
          </BarChart>
        </MeasuredChart>
      </div>
    </ChartCard>
  );
});
