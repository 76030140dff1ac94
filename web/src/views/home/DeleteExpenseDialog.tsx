import { memo, useState } from "react";
import type { Expense } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { formatDayNumeric } from "../../lib/dates";
import { plainAmount } from "../../lib/money";
import { useControlLabels } from "../../shell/labels";
import { Button } from "../../ui/Button";
import { USER_TEXT } from "../../ui/cn";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/Dialog";
import { deleteExpense } from "./writes";

interface DeleteExpenseDialogProps {
  /** The expense chosen when the dialog opened; null while it is closed. */
  expense: Expense | null;
  onClose: () => void;
}

// A change of Home's range leaves the closed dialog as it is.
export const DeleteExpenseDialog = memo(function DeleteExpenseDialog({ expense, onClose }: DeleteExpenseDialogProps) {
  const t = useTranslations("account.expenses");
  const labels = useControlLabels();
  const target = useWriteTarget();
  const [isDeleting, setDeleting] = useState(false);
  const [hasFailed, setFailed] = useState(false);

  const close = () => {
    setFailed(false);
    onClose();
  };

  const confirm = async () => {
    if (!expense || isDeleting) return;
    setDeleting(true);
    setFailed(false);
    const { error } = await deleteExpense(target, expense.id, new Date());
    setDeleting(false);
    if (error) setFailed(true);
    else close();
  };

  return (
    <Dialog open={expense !== null} onOpenChange={(isOpen) => !isOpen && close()}>
      <DialogContent closeLabel={labels.close} data-dialog="delete-expense">
        <DialogHeader>
          <DialogTitle>{t("deleteTitle")}</DialogTitle>
          <DialogDescription>{t("deleteDescription")}</DialogDescription>
        </DialogHeader>
        {expense && (
          <div className="rounded-md bg-zinc-100 p-3 text-sm dark:bg-zinc-800">
            <p className={`${USER_TEXT} font-medium`}>{expense.item}</p>
            <p className="text-zinc-500 dark:text-zinc-400" dir="ltr">
              {plainAmount(expense.amount, expense.currency)} — {formatDayNumeric(expense.date)}
            </p>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            {t("cancel")}
          </Button>
          <Button
            className="bg-red-600 text-white hover:bg-red-700 dark:bg-red-600 dark:text-white dark:hover:bg-red-700"
            disabled={isDeleting}
            onClick={() => void confirm()}
          >
            {isDeleting ? t("deleting") : t("deleteConfirm")}
          </Button>
        </DialogFooter>
        {hasFailed && (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {t("deleteError")}
          </p>
        )}
      </DialogContent>
    </Dialog>
  );
});
