import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatNumber } from "../../lib/intl";
import { Card } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";

interface MetricCardsProps {
  count: number;
  /** The top category's label, or null when nothing is in range. */
  topCategory: string | null;
  activeDays: number;
}

export function MetricCards({ count, topCategory, activeDays }: MetricCardsProps) {
  const t = useTranslations("account.dashboard");
  const locale = useLocale();
  const cards = [
    { key: "expenses", label: t("expenseCountLabel"), value: formatNumber(count, locale), isUserText: false },
    { key: "top-category", label: t("topCategory"), value: topCategory ?? t("none"), isUserText: topCategory !== null },
    { key: "active-days", label: t("activeDays"), value: formatNumber(activeDays, locale), isUserText: false },
  ];
  return (
    <div className="grid gap-4 sm:grid-cols-3">
      {cards.map(({ key, label, value, isUserText }) => (
        <Card key={key} data-card={key} className="min-w-0 p-5">
          <p className="text-sm font-medium text-zinc-500 dark:text-zinc-400">{label}</p>
          <p className={cn("mt-2 text-2xl font-semibold tabular-nums", isUserText ? USER_TEXT : "truncate")} data-value>
            {value}
          </p>
        </Card>
      ))}
    </div>
  );
}
