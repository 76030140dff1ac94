import { Download } from "lucide-react";
import { useTranslations, useLocale } from "../../i18n/I18nProvider";
import type { DashboardCategory, DashboardExpense, DashboardWallet } from "../../backend/queries";
import { categoriesInExport, CSV_MEDIA_TYPE, csvFileName, expensesCsv } from "../../lib/csv";
import type { DateRange } from "../../lib/dates";
import { downloadFile } from "../../lib/download";
import { monthDayYear } from "../../lib/dates";
import { formatNumber } from "../../lib/intl";
import { exportSummary } from "../../lib/money";
import { Button } from "../../ui/Button";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../../ui/Dialog";

interface ExportDialogProps {
  isOpen: boolean;
  onOpenChange: (isOpen: boolean) => void;
  expenses: readonly DashboardExpense[];
  total: number;
  currency: string;
  range: DateRange;
  categories: readonly DashboardCategory[];
  wallets: readonly DashboardWallet[];
}

/** A summary of what the file will hold, then the file itself as a download. */
export function ExportDialog(props: ExportDialogProps) {
  const { isOpen, onOpenChange, expenses, total, currency, range } = props;
  const t = useTranslations("account.expenses");
  const locale = useLocale();
  const summary = [
    {
      key: "range",
      label: t("exportDateRange"),
      // Each day keeps its own order of words and digits in a right-to-left line.
      value: (
        <>
          <bdi>{monthDayYear(range.start, locale)}</bdi> - <bdi>{monthDayYear(range.end, locale)}</bdi>
        </>
      ),
    },
    { key: "count", label: t("expenseCount"), value: formatNumber(expenses.length, locale) },
    { key: "total", label: t("totalSpent"), value: exportSummary(total, currency, locale) },
    { key: "categories", label: t("exportCategories"), value: formatNumber(categoriesInExport(expenses), locale) },
  ];

  const exportFile = () => {
    downloadFile(csvFileName(new Date()), CSV_MEDIA_TYPE, expensesCsv(expenses, props.categories, props.wallets));
    onOpenChange(false);
  };

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      <DialogContent closeLabel={t("cancel")} data-export-dialog>
        <DialogHeader>
          <DialogTitle>{t("exportCsv")}</DialogTitle>
          <DialogDescription>{t("exportDescription")}</DialogDescription>
        </DialogHeader>
        <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 rounded-lg border border-zinc-200 p-4 text-sm dark:border-zinc-800">
          {summary.map(({ key, label, value }) => (
            <div key={key} className="contents" data-summary={key}>
              <dt className="text-zinc-500 dark:text-zinc-400">{label}</dt>
              <dd className="text-end font-medium tabular-nums">{value}</dd>
            </div>
          ))}
        </dl>
        <DialogFooter>
          <DialogClose asChild>
            <Button variant="outline">{t("cancel")}</Button>
          </DialogClose>
          <Button onClick={exportFile}>
            <Download aria-hidden />
            {t("exportConfirm")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
