import { useLocale } from "../../i18n/I18nProvider";
import { formatPercent } from "../../lib/intl";
import { formatMoney } from "../../lib/money";
import { cn, USER_TEXT } from "../../ui/cn";
import type { CategoryRow } from "./statistics";

interface CategoryBreakdownProps {
  rows: readonly CategoryRow[];
  currency: string;
  uncategorized: string;
}

/** Every category of the range, largest first, with its amount, share and a bar of that share. */
export function CategoryBreakdown({ rows, currency, uncategorized }: CategoryBreakdownProps) {
  const locale = useLocale();
  return (
    <ul className="flex flex-col gap-4" data-breakdown>
      {rows.map((row) => (
        <li key={row.key} className="flex flex-col gap-1.5" data-row={row.key}>
          <div className="flex items-center gap-2 text-sm">
            <span aria-hidden className="size-2.5 shrink-0 rounded-full" style={{ backgroundColor: row.color }} />
            <span className={cn(USER_TEXT, "min-w-0 flex-1 font-medium")} data-name>
              {row.name ?? uncategorized}
            </span>
            <span className="tabular-nums" data-amount>
              {formatMoney(row.amount, currency, locale, 0)}
            </span>
            <span className="w-12 text-end text-zinc-500 tabular-nums dark:text-zinc-400" data-share>
              {formatPercent(row.percentage, locale)}
            </span>
          </div>
          <div aria-hidden className="h-1.5 overflow-hidden rounded-full bg-zinc-100 dark:bg-zinc-800">
            <div
              className="h-full rounded-full"
              style={{ width: `${Math.min(100, row.percentage)}%`, backgroundColor: row.color }}
            />
          </div>
        </li>
      ))}
    </ul>
  );
}
