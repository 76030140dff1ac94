import { Pause, Pencil, Play, Repeat, Trash2 } from "lucide-react";
import { useState } from "react";
import { QUERIES, type NamedRow } from "../../backend/queries";
import type { RecurringExpense } from "../../backend/rows";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatDay } from "../../lib/dates";
import { enabledCurrencies } from "../../expense/currencies";
import { formatMoney } from "../../lib/money";
import { PageHeader } from "../../shell/PageHeader";
import { AddButton } from "../../ui/AddButton";
import { Badge } from "../../ui/Badge";
import { Button } from "../../ui/Button";
import { Card } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";
import { EmptyState } from "../../ui/EmptyState";
import { Skeleton } from "../../ui/Skeleton";
import { useFocusLanding } from "../../ui/useFocusLanding";
import { formFromRecurring, FREQUENCIES, nameOrId, newRecurringForm, type RecurringForm } from "./recurringRules";
import { RecurringDialog, type RecurringDialogState } from "./RecurringDialog";
import { deleteRecurring, toggleActive } from "./writes";

const NONE: readonly never[] = [];

function RecurringCard({
  row,
  categories,
  wallets,
  onEdit,
  focus,
}: {
  row: RecurringExpense;
  categories: readonly NamedRow[];
  wallets: readonly NamedRow[];
  onEdit: () => void;
  focus: ReturnType<typeof useFocusLanding>;
}) {
  const t = useTranslations("account.recurring");
  const locale = useLocale();
  const target = useWriteTarget();
  // A failed pause, activate or delete leaves the list as it was, without a message. Pausing
  // moves the card and deleting removes it: focus follows the card, or goes to Add.
  const toggle = async () => {
    focus.landOn(`[data-recurring="${CSS.escape(row.id)}"] [data-control="toggle"]`);
    if ((await toggleActive(target, row)).error) focus.cancel();
  };
  const remove = async () => {
    focus.landOn('[data-view="recurring"] [data-control="add"]');
    if ((await deleteRecurring(target, row.id, new Date())).error) focus.cancel();
  };
  const isKnownFrequency = (FREQUENCIES as readonly string[]).includes(row.frequency);
  return (
    <Card data-recurring={row.id} className={cn("flex flex-col gap-3 p-5", !row.is_active && "opacity-60")}>
      <div className="flex items-start justify-between gap-3">
        <div className="flex min-w-0 flex-col gap-1">
          <div className="flex min-w-0 items-center gap-2">
            <span className={cn(USER_TEXT, "font-semibold")} data-item>
              {row.item}
            </span>
            <Badge tone={row.is_active ? "default" : "muted"}>{row.is_active ? t("active") : t("inactive")}</Badge>
          </div>
          <span className="truncate text-sm text-zinc-500 dark:text-zinc-400">
            <bdi>{nameOrId(row.category_id, categories)}</bdi> · <bdi>{nameOrId(row.wallet_id, wallets)}</bdi>
          </span>
        </div>
        <span className="text-lg font-semibold tabular-nums">
          {formatMoney(Number(row.amount), row.currency, locale)}
        </span>
      </div>
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <Badge tone="outline">{isKnownFrequency ? t(`frequencies.${row.frequency}`) : row.frequency}</Badge>
        <span className="text-zinc-600 dark:text-zinc-300">
          {t("next", { date: formatDay(row.next_due_date, locale) })}
        </span>
      </div>
      <div className="flex items-center gap-1">
        <Button variant="outline" size="sm" data-control="toggle" onClick={() => void toggle()}>
          {row.is_active ? <Pause aria-hidden /> : <Play aria-hidden />}
          {row.is_active ? t("deactivate") : t("activate")}
        </Button>
        <Button variant="ghost" size="icon-sm" className="ms-auto" aria-label={t("edit")} onClick={onEdit}>
          <Pencil aria-hidden />
        </Button>
        <Button variant="destructive" size="icon-sm" aria-label={t("delete")} onClick={() => void remove()}>
          <Trash2 aria-hidden />
        </Button>
      </div>
    </Card>
  );
}

export default function RecurringView() {
  const t = useTranslations("account.recurring");
  const read = useQuery(QUERIES.recurringPage);
  const [rows, categories, wallets, settings] = read.data ?? [NONE, NONE, NONE, null];
  const entries = rows ?? NONE;
  const categoryRows = categories ?? NONE;
  const walletRows = wallets ?? NONE;
  const currencies = enabledCurrencies(settings);
  const [dialog, setDialog] = useState<RecurringDialogState | null>(null);
  const [hasFailed, setFailed] = useState(false);
  const setForm = (form: RecurringForm) => setDialog((open) => (open ? { ...open, form } : open));
  const canAdd = categoryRows.length > 0 && walletRows.length > 0;
  const focus = useFocusLanding(entries);

  return (
    <div data-view="recurring" className="flex flex-col gap-6">
      <PageHeader title={t("title")}>
        <AddButton
          label={t("add")}
          data-control="add"
          disabled={!canAdd}
          onClick={() =>
            setDialog({
              id: null,
              form: newRecurringForm(
                {
                  currencies,
                  categories: categoryRows,
                  wallets: walletRows,
                },
                new Date(),
              ),
            })
          }
        />
      </PageHeader>
      {read.status === "pending" ? (
        <div className="grid gap-4 md:grid-cols-2">
          <Skeleton className="h-40 w-full rounded-xl" />
          <Skeleton className="h-40 w-full rounded-xl" />
        </div>
      ) : entries.length === 0 ? (
        <EmptyState icon={<Repeat aria-hidden />} title={t("empty")} description={t("emptyDescription")} />
      ) : (
        <div className="grid gap-4 md:grid-cols-2">
          {entries.map((row) => (
            <RecurringCard
              key={row.id}
              row={row}
              categories={categoryRows}
              wallets={walletRows}
              onEdit={() => setDialog({ id: row.id, form: formFromRecurring(row) })}
              focus={focus}
            />
          ))}
        </div>
      )}
      <RecurringDialog
        state={dialog}
        onClose={() => setDialog(null)}
        onFormChange={setForm}
        currencies={currencies}
        categories={categoryRows}
        wallets={walletRows}
        hasFailed={hasFailed}
        onFailedChange={setFailed}
      />
    </div>
  );
}
