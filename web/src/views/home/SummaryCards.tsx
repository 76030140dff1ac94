import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatNumber } from "../../lib/intl";
import { formatMoney } from "../../lib/money";
import { Card, CardContent, CardHeader } from "../../ui/Card";

interface SummaryCardsProps {
  total: number;
  count: number;
  /** The top category's label, already "Uncategorized" where it has no name. */
  topCategory: string;
  currency: string;
}

export function SummaryCards({ total, count, topCategory, currency }: SummaryCardsProps) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const cards = [
    { key: "total-spent", label: t("totalSpent"), value: formatMoney(total, currency, locale, 2) },
    { key: "expense-count", label: t("expenseCount"), value: formatNumber(count, locale) },
    { key: "top-category", label: t("topCategory"), value: topCategory },
  ];
  return (
    <div className="grid gap-4 sm:grid-cols-3">
      {cards.map(({ key, label, value }) => (
        <Card key={key} data-card={key} className="min-w-0">
          <CardHeader className="pb-2">
            <p className="text-sm font-medium text-zinc-500 dark:text-zinc-400">{label}</p>
          </CardHeader>
          <CardContent>
            <p className="truncate text-2xl font-semibold tabular-nums" data-value>
              {value}
            </p>
          </CardContent>
        </Card>
      ))}
    </div>
  );
}
