import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatPercent } from "../../lib/intl";
import { formatMoney } from "../../lib/money";
import { GoalBar } from "../../ui/GoalBar";
import { Card } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";
import type { WalletBudget } from "./statistics";

export function BudgetCards({ budgets, currency }: { budgets: readonly WalletBudget[]; currency: string }) {
  const t = useTranslations("account.dashboard");
  const locale = useLocale();
  if (budgets.length === 0) return null;
  return (
    <section className="flex flex-col gap-3" aria-labelledby="stats-budgets" data-section="budgets">
      <h2 id="stats-budgets" className="text-base font-semibold">
        {t("budgets")}
      </h2>
      <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
        {budgets.map(({ wallet, goal, spent, percentage }) => {
          const isOver = percentage > 100;
          return (
            <Card
              key={wallet.id}
              data-budget={wallet.id}
              data-over={isOver}
              className="flex min-w-0 flex-col gap-3 p-5"
            >
              <div className="flex items-baseline justify-between gap-3">
                <p className={cn(USER_TEXT, "font-medium")}>{wallet.name}</p>
                <p
                  data-percent
                  className={cn("font-semibold tabular-nums", isOver && "text-red-600 dark:text-red-400")}
                >
                  {formatPercent(percentage, locale)}
                </p>
              </div>
              <GoalBar label={wallet.name} percent={percentage} />
              <p className="text-xs text-zinc-500 tabular-nums dark:text-zinc-400" data-spent>
                {`${formatMoney(spent, currency, locale, 0)} / ${formatMoney(goal, currency, locale, 0)}`}
              </p>
            </Card>
          );
        })}
      </div>
    </section>
  );
}
