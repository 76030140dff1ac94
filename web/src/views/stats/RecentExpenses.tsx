import { Fragment } from "react";
import { Banknote } from "lucide-react";
import type { DashboardExpense } from "../../backend/queries";
import { useLocale } from "../../i18n/I18nProvider";
import { UNCATEGORIZED_COLOR } from "../../lib/categories";
import { dayMonthDay } from "../../lib/dates";
import { formatMoney } from "../../lib/money";
import { cn, USER_TEXT } from "../../ui/cn";

interface RecentExpensesProps {
  expenses: readonly DashboardExpense[];
  categories: ReadonlyMap<string, { name: string; color_hex: string }>;
  walletNames: ReadonlyMap<string, string>;
  uncategorized: string;
}

/** The newest expenses of the range, each in its own currency. */
export function RecentExpenses({ expenses, categories, walletNames, uncategorized }: RecentExpensesProps) {
  const locale = useLocale();
  return (
    <ul className="flex flex-col divide-y divide-zinc-100 dark:divide-zinc-800" data-recent>
      {expenses.map((expense) => {
        const category = expense.category_id === null ? undefined : categories.get(expense.category_id);
        const wallet = expense.wallet_id === null ? undefined : walletNames.get(expense.wallet_id);
        const details = [dayMonthDay(expense.date, locale), category?.name ?? uncategorized, wallet].filter(Boolean);
        return (
          <li key={expense.id} className="flex items-center gap-3 py-3 first:pt-0 last:pb-0" data-expense={expense.id}>
            <span
              aria-hidden
              className="flex size-9 shrink-0 items-center justify-center rounded-lg text-white"
              style={{ backgroundColor: category?.color_hex || UNCATEGORIZED_COLOR }}
            >
              <Banknote className="size-4" />
            </span>
            <div className="min-w-0 flex-1">
              <p className={cn(USER_TEXT, "text-sm font-medium")} data-item>
                {expense.item}
              </p>
              <p className={cn(USER_TEXT, "text-xs text-zinc-500 dark:text-zinc-400")} data-details>
                {details.map((detail, index) => (
                  <Fragment key={index}>
                    {index > 0 && " · "}
                    <bdi>{detail}</bdi>
                  </Fragment>
                ))}
              </p>
            </div>
            <span className="text-sm font-medium tabular-nums" data-amount>
              {formatMoney(Number(expense.amount), expense.currency, locale, 2)}
            </span>
          </li>
        );
      })}
    </ul>
  );
}
