import { useId } from "react";
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, Tooltip, XAxis, YAxis } from "recharts";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatMoney, roundHalfUp } from "../../lib/money";
import { AXIS_TICK, TooltipBox, type TooltipArgs } from "../../ui/ChartParts";
import { MeasuredChart } from "../../ui/MeasuredChart";
import { RingChart } from "../../ui/RingChart";
import { barLabel, TOP_CATEGORIES, type CategoryRow, type TrendPoint } from "./statistics";

export function TrendChart({ points, currency }: { points: readonly TrendPoint[]; currency: string }) {
  const t = useTranslations("account.dashboard");
  const locale = useLocale();
  const fillId = useId();
  const total = t("total");
  return (
    <div className="h-64 text-zinc-900 dark:text-zinc-100" dir="ltr" data-chart="trend">
      <MeasuredChart>
        <AreaChart data={points as TrendPoint[]} margin={{ top: 8, right: 12, left: 4, bottom: 0 }}>
          <defs>
            <linearGradient id={fillId} x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor="currentColor" stopOpacity={0.3} />
              <stop offset="95%" stopColor="currentColor" stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid vertical={false} strokeOpacity={0.15} />
          <XAxis
            dataKey="label"
            interval="preserveStartEnd"
            minTickGap={16}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
          />
          <YAxis
            width={84}
            tickLine={false}
            axisLine={false}
            tick={AXIS_TICK}
            tickFormatter={(value: number) => formatMoney(value, currency, locale, 0)}
          />
          <Tooltip
            content={({ active, payload }: TooltipArgs) => {
              const point = payload?.[0]?.payload as TrendPoint | undefined;
              if (!active || !point) return null;
              return <TooltipBox heading={point.label} label={total} value={point.total} />;
            }}
          />
          <Area
            name={total}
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
  );
}

interface CategoryChartProps {
  rows: readonly CategoryRow[];
  uncategorized: string;
}

export function ShareChart({
  rows,
  uncategorized,
  total,
  currency,
}: CategoryChartProps & { total: number; currency: string }) {
  const slices = rows.map((row) => ({
    key: row.key,
    label: row.name ?? uncategorized,
    color: row.color,
    value: row.amount,
  }));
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
}

export function TopCategoriesChart({ rows, uncategorized }: CategoryChartProps) {
  const t = useTranslations("account.dashboard");
  const total = t("total");
  const bars = rows.slice(0, TOP_CATEGORIES).map((row) => ({
    key: row.key,
    label: row.name ?? uncategorized,
    color: row.color,
    value: roundHalfUp(row.amount, 2),
  }));
  return (
    <div
      className="text-zinc-900 dark:text-zinc-100"
      dir="ltr"
      data-chart="bars"
      style={{ height: bars.length * 36 + 24 }}
    >
      <MeasuredChart>
        <BarChart data={bars} layout="vertical" margin={{ top: 4, right: 16, left: 4, bottom: 4 }}>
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
          <Tooltip
            cursor={{ fillOpacity: 0.06 }}
            content={({ active, payload }: TooltipArgs) => {
              const bar = payload?.[0]?.payload as (typeof bars)[number] | undefined;
              if (!active || !bar) return null;
              return <TooltipBox heading={bar.label} label={total} value={bar.value} color={bar.color} />;
            }}
          />
          <Bar dataKey="value" radius={4} isAnimationActive={false}>
            {bars.map((bar) => (
              <Cell key={bar.key} fill={bar.color} />
            ))}
          </Bar>
        </BarChart>
      </MeasuredChart>
    </div>
  );
}
