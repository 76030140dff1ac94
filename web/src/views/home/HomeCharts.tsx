import { memo, useCallback, useMemo } from "react";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { dayMonthDay } from "../../lib/dates";
import { formatMoney, roundHalfUp } from "../../lib/money";
import { CategoryBarChart } from "../../ui/CategoryBarChart";
import { ChartCard } from "../../ui/ChartParts";
import { DailyTrendChart } from "../../ui/DailyTrendChart";
import { RingChart } from "../../ui/RingChart";
import { cutLabel, skippedLabels, type DailyTotal } from "./summary";
import { categoryBars, type CategorySpending } from "../../expense/categories";

export const DailySpendingChart = memo(function DailySpendingChart({
  daily,
  currency,
}: {
  daily: readonly DailyTotal[];
  currency: string;
}) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const points = useMemo(
    () =>
      daily.map(({ day, total }) => ({
        label: dayMonthDay(day, locale),
        total: roundHalfUp(total, 2),
      })),
    [daily, locale],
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

export const MonthlySpendingChart = memo(function MonthlySpendingChart({
  groups,
  currency,
  uncategorized,
}: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const rows = useMemo(() => categoryBars(groups, uncategorized), [groups, uncategorized]);
  const centre = rows.reduce((sum, row) => sum + row.amount, 0);
  return (
    <ChartCard title={t("monthlySpending")} section="monthly-spending">
      <RingChart
        slices={rows}
        title={t("monthlySpending")}
        total={centre}
        currency={currency}
        heightClass="h-62"
        innerRadius={55}
        outerRadius={80}
        hasLegend
      />
    </ChartCard>
  );
});

export const CategoryBarsChart = memo(function CategoryBarsChart({ groups, currency, uncategorized }: GroupChartProps) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const rows = useMemo(() => categoryBars(groups, uncategorized), [groups, uncategorized]);
  const amountLabel = useCallback((amount: number) => formatMoney(amount, currency, locale, 0), [currency, locale]);
  return (
    <ChartCard title={t("spendingByCategory")} section="spending-by-category">
      <CategoryBarChart
        rows={rows}
        title={t("spendingByCategory")}
        rowHeight={40}
        labelWidth={124}
        shortLabel={cutLabel}
        amountName={t("totalSpent")}
        amountLabel={amountLabel}
      />
    </ChartCard>
  );
});
