import { useId } from "react";
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, LabelList, Tooltip, XAxis, YAxis } from "recharts";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { dayStart } from "../../lib/dates";
import { formatMoney, roundHalfUp } from "../../lib/money";
import { AXIS_TICK, ChartCard, TooltipBox, type TooltipArgs } from "../../ui/ChartParts";
import { MeasuredChart } from "../../ui/MeasuredChart";
import { RingChart } from "../../ui/RingChart";
import { cutLabel, skippedLabels, type CategoryGroup, type DailyTotal } from "./summary";

// Day labels follow the system's locale, as the chart's own texts do.
const dayLabelFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" });

export function DailySpendingChart({ daily, currency }: { daily: readonly DailyTotal[]; currency: string }) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const fillId = useId();
  const points = daily.map(({ day, total }) => ({
    label: dayLabelFormat.format(dayStart(day) ?? new Date(NaN)),
    total: roundHalfUp(total, 2),
  }));
  return (
    <ChartCard title={t("dailySpending")} section="daily-spending">
      <div className="h-64 text-zinc-900 dark:text-zinc-100" dir="ltr">
        <MeasuredChart>
          <AreaChart data={points} margin={{ top: 8, right: 8, left: 8, bottom: 0 }}>
            <defs>
              <linearGradient id={fillId} x1="0" y1="0" x2="0" y2="1">
                <stop offset="5%" stopColor="currentColor" stopOpacity={0.3} />
                <stop offset="95%" stopColor="currentColor" stopOpacity={0} />
              </linearGradient>
            </defs>
            <CartesianGrid vertical={false} strokeOpacity={0.15} />
            <XAxis
              dataKey="label"
              interval={skippedLabels(points.length)}
              tickLine={false}
              axisLine={false}
              tick={AXIS_TICK}
            />
            <YAxis
              width={80}
              tickLine={false}
              axisLine={false}
              tick={AXIS_TICK}
              tickFormatter={(value: number) => formatMoney(value, currency, locale, 0)}
            />
            <Tooltip
              content={({ active, payload }: TooltipArgs) => {
                const point = payload?.[0]?.payload as (typeof points)[number] | undefined;
                if (!active || !point) return null;
                return <TooltipBox heading={point.label} label="Total" value={point.total} />;
              }}
            />
            <Area
              name="Total"
              type="monotone"
              dataKey="total"
              stroke="currentColor"
              strokeWidth={2}
              fill={`url(#${fillId})`}
              dot={{ r: 2.5, fill: "currentColor" }}
              isAnimationActive={false}
            />
          </AreaChart>
        </MeasuredChart>
      </div>
    </ChartCard>
  );
}

interface GroupChartProps {
  groups: readonly CategoryGroup[];
  currency: string;
  uncategorized: string;
}

function slices(groups: readonly CategoryGroup[], uncategorized: string) {
  return groups.map((group) => ({
    key: group.key,
    label: group.name ?? uncategorized,
    color: group.color,
    value: roundHalfUp(group.sum, 2),
  }));
}

export function MonthlySpendingChart({ groups, currency, uncategorized }: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const data = slices(groups, uncategorized);
  const centre = data.reduce((sum, slice) => sum + slice.value, 0);
  return (
    <ChartCard title={t("monthlySpending")} section="monthly-spending">
      <RingChart
        slices={data}
        total={centre}
        currency={currency}
        heightClass="h-72"
        innerRadius="55%"
        outerRadius="80%"
        hasLegend
      />
    </ChartCard>
  );
}

export function CategoryBarsChart({ groups, currency, uncategorized }: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const data = slices(groups, uncategorized);
  return (
    <ChartCard title={t("spendingByCategory")} section="spending-by-category">
      <div
        className="text-zinc-900 dark:text-zinc-100"
        dir="ltr"
        style={{ height: Math.max(160, data.length * 40 + 24) }}
      >
        <MeasuredChart>
          <BarChart data={data} layout="vertical" margin={{ top: 4, right: 72, left: 8, bottom: 4 }}>
            <XAxis type="number" hide />
            <YAxis
              type="category"
              dataKey="label"
              width={124}
              tickLine={false}
              axisLine={false}
              tick={AXIS_TICK}
              tickFormatter={(label: string) => cutLabel(label)}
            />
            <Tooltip
              cursor={{ fillOpacity: 0.06 }}
              content={({ active, payload }: TooltipArgs) => {
                const bar = payload?.[0]?.payload as (typeof data)[number] | undefined;
                if (!active || !bar) return null;
                return <TooltipBox heading={bar.label} label={t("totalSpent")} value={bar.value} color={bar.color} />;
              }}
            />
            <Bar dataKey="value" radius={4} isAnimationActive={false}>
              {data.map((bar) => (
                <Cell key={bar.key} fill={bar.color} />
              ))}
              <LabelList
                dataKey="value"
                position="right"
                className="fill-zinc-600 text-xs dark:fill-zinc-300"
                formatter={(value: unknown) => formatMoney(Number(value), currency, locale, 0)}
              />
            </Bar>
          </BarChart>
        </MeasuredChart>
      </div>
    </ChartCard>
  );
}
