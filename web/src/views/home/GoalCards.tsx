import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatPercent } from "../../lib/intl";
import { formatMoney } from "../../lib/money";
import { GoalBar } from "../../ui/GoalBar";
import { Card, CardContent } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";
import type { GoalProgress } from "./summary";

export function GoalCards({ goals, currency }: { goals: readonly GoalProgress[]; currency: string }) {
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  if (goals.length === 0) return null;
  return (
    <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
      {goals.map(({ wallet, goal, spent, percent }) => {
        const isOver = percent > 100;
        return (
          <Card key={wallet.id} data-goal={wallet.id} data-over={isOver} className="min-w-0">
            <CardContent className="flex flex-col gap-3 pt-5">
              <div className="flex items-start justify-between gap-3">
                <div className="min-w-0">
                  <p className={cn(USER_TEXT, "font-medium")}>{wallet.name}</p>
                  <p className="text-xs text-zinc-500 dark:text-zinc-400">{t("monthlyGoal")}</p>
                </div>
                <p
                  data-percent
                  className={cn("text-lg font-semibold tabular-nums", isOver && "text-red-600 dark:text-red-400")}
                >
                  {Number.isFinite(percent) ? formatPercent(percent, locale) : "—"}
                </p>
              </div>
              <GoalBar label={wallet.name} percent={percent} />
              <p className="flex justify-between gap-2 text-xs text-zinc-500 dark:text-zinc-400">
                <span className="tabular-nums">{formatMoney(spent, currency, locale, 2)}</span>
                <span className="tabular-nums">{t("ofGoal", { goal: formatMoney(goal, currency, locale, 2) })}</span>
              </p>
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}
