import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { monthDay, monthDayYear, type DateRange } from "../../lib/dates";
import { isolateIn } from "../../lib/intl";
import { formatMoney } from "../../lib/money";
import { Card } from "../../ui/Card";
import { deltaText } from "./statistics";

interface HeadlineCardProps {
  range: DateRange;
  total: number;
  count: number;
  averagePerDay: number;
  delta: number | null;
  currency: string;
}

/** The period, the total and its count, the average per active day and the change on before. */
export function HeadlineCard({ range, total, count, averagePerDay, delta, currency }: HeadlineCardProps) {
  const t = useTranslations("account.dashboard");
  const locale = useLocale();
  const change = deltaText(delta, locale);
  const tiles = [
    { key: "average", label: t("averagePerDay"), value: formatMoney(averagePerDay, currency, locale, 0) },
    {
      key: "vs-previous",
      label: t("vsPrevious"),
      // The sign stays in front of the figure in either direction.
      value: change === null ? t("noPrevious") : <span dir="ltr">{change}</span>,
    },
  ];
  return (
    <Card data-section="headline" className="flex flex-col gap-6 p-6 lg:flex-row lg:items-end lg:justify-between">
      <div className="flex min-w-0 flex-col gap-3">
        <span
          className="w-fit rounded-full border border-zinc-200 px-3 py-1 text-xs font-medium text-zinc-600 dark:border-zinc-700 dark:text-zinc-300"
          data-period
        >
          {/* Each day keeps its own order of words and digits; the page's direction orders the two. */}
          {t("periodLabel", {
            from: isolateIn(locale, monthDay(range.start, locale)),
            to: isolateIn(locale, monthDayYear(range.end, locale)),
          })}
        </span>
        <div>
          <p className="text-sm font-medium text-zinc-500 dark:text-zinc-400">{t("totalSpent")}</p>
          <p className="truncate text-4xl font-semibold tracking-tight tabular-nums" data-total>
            {formatMoney(total, currency, locale, 0)}
          </p>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400" data-count>
            {count === 1 ? t("oneExpense") : t("expenseCount", { count })}
          </p>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:w-96">
        {tiles.map(({ key, label, value }) => (
          <div key={key} data-tile={key} className="rounded-lg bg-zinc-100 p-4 dark:bg-zinc-800/60">
            <p className="text-xs font-medium text-zinc-500 dark:text-zinc-400">{label}</p>
            <p className="mt-1 truncate text-xl font-semibold tabular-nums" data-value>
              {value}
            </p>
          </div>
        ))}
      </div>
    </Card>
  );
}
