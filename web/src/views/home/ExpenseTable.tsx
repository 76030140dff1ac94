import { ArrowDown, ArrowUp, ArrowUpDown, Pencil, ReceiptText, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Expense } from "../../backend/rows";
import { useTranslations } from "../../i18n/I18nProvider";
import { formatDayNumeric } from "../../lib/dates";
import type { SortKey, SortOrder } from "../../lib/expenseSearch";
import { plainAmount } from "../../lib/money";
import { Button } from "../../ui/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";
import { PAGE_SIZE, pageOf } from "./summary";

interface ExpenseTableProps {
  expenses: readonly Expense[];
  categoryNames: ReadonlyMap<string, string>;
  walletNames: ReadonlyMap<string, string>;
  onEdit: (expense: Expense) => void;
  onDelete: (expense: Expense) => void;
  sort: SortOrder;
  onSort: (sort: SortOrder) => void;
  /** Changes whenever the search changes what is listed; the page then goes back to 1. */
  resultKey: string;
}

interface SortHeaderProps {
  column: SortKey;
  label: string;
  sort: SortOrder;
  onSort: (sort: SortOrder) => void;
  className: string;
}

/** A column title that sorts by its column; a second press reverses the order. */
function SortHeader({ column, label, sort, onSort, className }: SortHeaderProps) {
  const find = useTranslations("account.find");
  const isActive = sort.key === column;
  const Icon = !isActive ? ArrowUpDown : sort.descending ? ArrowDown : ArrowUp;
  // Dates and amounts start with the largest, texts with A.
  const firstDescending = column === "date" || column === "amount";
  return (
    <th
      className={cn("px-1 py-1 font-medium", className)}
      aria-sort={isActive ? (sort.descending ? "descending" : "ascending") : "none"}
    >
      <button
        type="button"
        data-sort={column}
        className="inline-flex items-center gap-1 rounded px-1 py-1 hover:text-zinc-900 focus-visible:ring-2 focus-visible:ring-zinc-400 focus-visible:outline-none dark:hover:text-zinc-100"
        title={find("sortBy", { column: label })}
        onClick={() => onSort({ key: column, descending: isActive ? !sort.descending : firstDescending })}
      >
        {label}
        <Icon aria-hidden className={cn("size-3.5", !isActive && "opacity-40")} />
      </button>
    </th>
  );
}

/** One page of the filtered expenses; only that page's rows are drawn. */
export function ExpenseTable({
  expenses,
  categoryNames,
  walletNames,
  onEdit,
  onDelete,
  sort,
  onSort,
  resultKey,
}: ExpenseTableProps) {
  const t = useTranslations("account.expenses");
  const find = useTranslations("account.find");
  // The page goes back to 1 whenever the number of rows, the search or the order changes.
  const view = `${expenses.length}\n${resultKey}\n${sort.key}\n${sort.descending}`;
  const [paging, setPaging] = useState({ page: 1, view });
  if (paging.view !== view) setPaging({ page: 1, view });
  const requested = paging.view === view ? paging.page : 1;
  const { page, pages, from, to } = pageOf(requested, expenses.length);
  const goTo = (next: number) => setPaging({ page: next, view });
  const rows = expenses.slice(from, to);

  return (
    <Card data-section="recent-expenses">
      <CardHeader>
        <CardTitle>{t("recentExpenses")}</CardTitle>
      </CardHeader>
      <CardContent>
        {expenses.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-10 text-center">
            <ReceiptText aria-hidden className="size-10 text-zinc-400" />
            {resultKey.trim() !== "" ? (
              <p className="font-medium" data-empty="search">
                {find("noMatches")}
              </p>
            ) : (
              <>
                <p className="font-medium">{t("noExpenses")}</p>
                <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("noExpensesDescription")}</p>
              </>
            )}
          </div>
        ) : (
          <>
            <div className="overflow-x-auto">
              <table className="w-full text-sm">
                <thead className="text-zinc-500 dark:text-zinc-400">
                  <tr className="border-b border-zinc-200 dark:border-zinc-800">
                    <SortHeader column="date" label={t("date")} sort={sort} onSort={onSort} className="text-start" />
                    <SortHeader column="item" label={t("item")} sort={sort} onSort={onSort} className="text-start" />
                    <SortHeader column="amount" label={t("amount")} sort={sort} onSort={onSort} className="text-end" />
                    <SortHeader
                      column="category"
                      label={t("category")}
                      sort={sort}
                      onSort={onSort}
                      className="text-start max-sm:hidden"
                    />
                    <th className="px-2 py-2 text-start font-medium max-md:hidden">{t("wallet")}</th>
                    <th className="px-2 py-2 text-end font-medium">{t("actions")}</th>
                  </tr>
                </thead>
                <tbody>
                  {rows.map((expense) => (
                    <tr
                      key={expense.id}
                      data-expense={expense.id}
                      className="group border-b border-zinc-100 last:border-0 hover:bg-zinc-50 dark:border-zinc-800/60 dark:hover:bg-zinc-800/40"
                    >
                      <td className="px-2 py-2 whitespace-nowrap tabular-nums">{formatDayNumeric(expense.date)}</td>
                      <td className="max-w-48 px-2 py-2">
                        <span className={cn(USER_TEXT, "block")}>{expense.item}</span>
                      </td>
                      <td className="px-2 py-2 text-end whitespace-nowrap tabular-nums">
                        <span dir="ltr">{plainAmount(expense.amount, expense.currency)}</span>
                      </td>
                      <td className="px-2 py-2 max-sm:hidden">
                        <bdi>
                          {(expense.category_id && categoryNames.get(expense.category_id)) || t("uncategorized")}
                        </bdi>
                      </td>
                      <td className="px-2 py-2 max-md:hidden">
                        <bdi>{(expense.wallet_id && walletNames.get(expense.wallet_id)) || "—"}</bdi>
                      </td>
                      <td className="px-2 py-1 text-end whitespace-nowrap">
                        {/* Shown on hover, and whenever one of them has the keyboard focus. */}
                        <div className="inline-flex gap-1 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100 pointer-coarse:opacity-100">
                          <Button variant="ghost" size="icon-sm" aria-label={t("edit")} onClick={() => onEdit(expense)}>
                            <Pencil aria-hidden />
                          </Button>
                          <Button
                            variant="destructive"
                            size="icon-sm"
                            aria-label={t("delete")}
                            onClick={() => onDelete(expense)}
                          >
                            <Trash2 aria-hidden />
                          </Button>
                        </div>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            {expenses.length > PAGE_SIZE && (
              <nav className="mt-4 flex items-center justify-between gap-2" data-pager>
                <p className="text-sm text-zinc-500 dark:text-zinc-400" aria-live="polite">
                  {t("pageStatus", { page, total: pages })}
                </p>
                <div className="flex gap-2">
                  <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => goTo(page - 1)}>
                    {t("previousPage")}
                  </Button>
                  <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => goTo(page + 1)}>
                    {t("nextPage")}
                  </Button>
                </div>
              </nav>
            )}
          </>
        )}
      </CardContent>
    </Card>
  );
}
