import { memo, useMemo } from "react";
import { useTranslations } from "../../i18n/I18nProvider";
import { categoryBars } from "../../expense/categories";
import { CategoryBarChart } from "../../ui/CategoryBarChart";
import { DailyTrendChart } from "../../ui/DailyTrendChart";
import { RingChart } from "../../ui/RingChart";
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
  const t = useTranslations("account.dashboard");
  const slices = useMemo(() => categoryBars(rows, uncategorized), [rows, uncategorized]);
  return (
    <RingChart
      slices={slices}
      title={t("categoryShare")}
      total={total}
      currency={currency}
      heightClass="h-64"
      innerRadius={60}
      outerRadius={85}
    />
  );
});

export const TopCategoriesChart = memo(function TopCategoriesChart({ rows, uncategorized }: CategoryChartProps) {
  const t = useTranslations("account.dashboard");
  const bars = useMemo(() => categoryBars(rows.slice(0, TOP_CATEGORIES), uncategorized), [rows, uncategorized]);
  return (
    <CategoryBarChart
      rows={bars}
      title={t("categoryBars")}
      rowHeight={36}
      labelWidth={128}
      shortLabel={barLabel}
      amountName={t("total")}
    />
  );
});
