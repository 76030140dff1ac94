import { Check, HandCoins, Pencil, Trash2 } from "lucide-react";
import { Fragment, useState } from "react";
import { QUERIES } from "../../backend/queries";
import type { Debt } from "../../backend/rows";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatDay } from "../../lib/dates";
import { enabledCurrencies } from "../../expense/currencies";
import { formatMoney } from "../../lib/money";
import { PageHeader } from "../../shell/PageHeader";
import { AddButton } from "../../ui/AddButton";
import { Badge } from "../../ui/Badge";
import { Button } from "../../ui/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../ui/Card";
import { cn, USER_TEXT } from "../../ui/cn";
import { EmptyState } from "../../ui/EmptyState";
import { Skeleton } from "../../ui/Skeleton";
import { useFocusLanding } from "../../ui/useFocusLanding";
import { debtBadge, formFromDebt, groupDebts, newDebtForm, type DebtForm } from "./debtRules";
import { DebtDialog, type DebtDialogState } from "./DebtDialog";
import { deleteDebt, toggleSettled } from "./writes";

const NO_DEBTS: Debt[] = [];

type FocusLanding = ReturnType<typeof useFocusLanding>;

function DebtRow({ debt, onEdit, focus }: { debt: Debt; onEdit: () => void; focus: FocusLanding }) {
  const t = useTranslations("account.debts");
  const locale = useLocale();
  const target = useWriteTarget();
  const badge = debtBadge(debt, new Date());
  // A failed settle, reopen or delete leaves the list as it was, without a message. Settling moves
  // the row to the other group and deleting removes it: focus follows the row, or goes to Add.
  const toggle = async () => {
    focus.landOn(`[data-debt="${CSS.escape(debt.id)}"] [data-control="toggle"]`);
    if ((await toggleSettled(target, debt, new Date())).error) focus.cancel();
  };
  const remove = async () => {
    focus.landOn('[data-view="debts"] [data-control="add"]');
    if ((await deleteDebt(target, debt.id, new Date())).error) focus.cancel();
  };
  const details = [debt.person, debt.due_date ? formatDay(debt.due_date, locale) : null].filter(Boolean);
  return (
    <li data-debt={debt.id} className="flex flex-wrap items-center gap-x-4 gap-y-2 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex min-w-0 items-center gap-2">
          <span data-description className={cn(USER_TEXT, "font-medium")}>
            {debt.description}
          </span>
          {badge.kind === "settled" ? (
            <Badge data-badge tone="muted">
              {t("settled")}
            </Badge>
          ) : badge.kind === "overdue" ? (
            <Badge data-badge tone="alarm">
              {t("overdue")}
            </Badge>
          ) : (
            <Badge data-badge tone="outline">
              {t(badge.key)}
            </Badge>
          )}
        </div>
        {details.length > 0 && (
          // Each part isolated: a Latin name beside a numeric date would otherwise be reordered in Arabic.
          <span className="truncate text-sm text-zinc-500 dark:text-zinc-400">
            {details.map((detail, index) => (
              <Fragment key={index}>
                {index > 0 && " · "}
                <bdi>{detail}</bdi>
              </Fragment>
            ))}
          </span>
        )}
      </div>
      <span className="font-semibold tabular-nums">{formatMoney(Number(debt.amount), debt.currency, locale)}</span>
      <div className="flex items-center gap-1">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={t("toggleStatus")}
          aria-pressed={debt.is_settled}
          data-control="toggle"
          onClick={() => void toggle()}
        >
          <Check aria-hidden />
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label={t("edit")} onClick={onEdit}>
          <Pencil aria-hidden />
        </Button>
        <Button variant="destructive" size="icon-sm" aria-label={t("delete")} onClick={() => void remove()}>
          <Trash2 aria-hidden />
        </Button>
      </div>
    </li>
  );
}

function DebtGroup({
  group,
  title,
  debts,
  onEdit,
  focus,
}: {
  group: "active" | "settled";
  title: string;
  debts: readonly Debt[];
  onEdit: (debt: Debt) => void;
  focus: FocusLanding;
}) {
  if (debts.length === 0) return null;
  return (
    <Card data-group={group}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="divide-y divide-zinc-200 dark:divide-zinc-800">
          {debts.map((debt) => (
            <DebtRow key={debt.id} debt={debt} onEdit={() => onEdit(debt)} focus={focus} />
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

export default function DebtsView() {
  const t = useTranslations("account.debts");
  const debtsRead = useQuery(QUERIES.debts);
  const currenciesRead = useQuery(QUERIES.enabledCurrencies);
  const currencies = enabledCurrencies(currenciesRead.data);
  const [dialog, setDialog] = useState<DebtDialogState | null>(null);
  const [hasFailed, setFailed] = useState(false);

  const debts = debtsRead.data ?? NO_DEBTS;
  const groups = groupDebts(debts);
  const focus = useFocusLanding(debts);
  const setForm = (form: DebtForm) => setDialog((open) => (open ? { ...open, form } : open));

  return (
    <div data-view="debts" className="flex flex-col gap-6">
      <PageHeader title={t("title")}>
        <AddButton
          label={t("add")}
          data-control="add"
          onClick={() => setDialog({ id: null, form: newDebtForm(currencies) })}
        />
      </PageHeader>
      {debtsRead.status === "pending" ? (
        <div className="flex flex-col gap-4">
          <Skeleton className="h-32 w-full rounded-xl" />
          <Skeleton className="h-32 w-full rounded-xl" />
        </div>
      ) : debts.length === 0 ? (
        <EmptyState icon={<HandCoins aria-hidden />} title={t("empty")} description={t("emptyDescription")} />
      ) : (
        <>
          <DebtGroup
            group="active"
            title={t("active")}
            debts={groups.active}
            onEdit={(debt) => setDialog({ id: debt.id, form: formFromDebt(debt) })}
            focus={focus}
          />
          <DebtGroup
            group="settled"
            title={t("settled")}
            debts={groups.settled}
            onEdit={(debt) => setDialog({ id: debt.id, form: formFromDebt(debt) })}
            focus={focus}
          />
        </>
      )}
      <DebtDialog
        state={dialog}
        onClose={() => setDialog(null)}
        onFormChange={setForm}
        currencies={currencies}
        hasFailed={hasFailed}
        onFailedChange={setFailed}
      />
    </div>
  );
}
