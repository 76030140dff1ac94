import { useState, type FormEvent } from "react";
import type { Category, Wallet } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { dayOf } from "../../lib/dates";
import { SymbolIcon } from "../../ui/SymbolIcon";
import { ratesForSave } from "../../expense/rates";
import { useControlLabels } from "../../shell/labels";
import { Button } from "../../ui/Button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../ui/Dialog";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/Select";
import { AmountLimitNote } from "../../ui/AmountLimitNote";
import { canSave, clearedForm, expenseFields, shownCurrency, type ExpenseForm } from "./expenseForm";
import { insertExpense, updateExpense } from "./writes";

// A choice's value cannot be empty; this one stands for "no row".
const NONE = "__none__";

interface RowChoiceProps {
  id: string;
  label: string;
  noneLabel: string;
  rows: readonly Pick<Category | Wallet, "id" | "name" | "icon" | "color_hex">[];
  value: string | null;
  onChange: (id: string | null) => void;
}

function RowChoice({ id, label, noneLabel, rows, value, onChange }: RowChoiceProps) {
  return (
    <Select value={value ?? NONE} onValueChange={(next) => onChange(next === NONE ? null : next)}>
      <SelectTrigger id={id} aria-label={label}>
        <SelectValue placeholder={label} />
      </SelectTrigger>
      <SelectContent>
        <SelectItem value={NONE}>{noneLabel}</SelectItem>
        {rows.map((row) => (
          <SelectItem key={row.id} value={row.id}>
            <span className="flex items-center gap-2">
              <SymbolIcon name={row.icon} className="size-4" style={{ color: row.color_hex || undefined }} />
              {row.name}
            </span>
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

export interface ExpenseDialogProps {
  /** Which write the dialog ends in: an insert, or an update of the expense with this id. */
  mode: { kind: "add" } | { kind: "edit"; id: string };
  isOpen: boolean;
  onOpenChange: (isOpen: boolean) => void;
  form: ExpenseForm;
  onFormChange: (form: ExpenseForm) => void;
  categories: readonly Category[];
  wallets: readonly Wallet[];
  currencies: readonly string[];
}

/** The add and edit dialogs; their values are kept by Home so that they outlive a closing. */
export function ExpenseDialog({
  mode,
  isOpen,
  onOpenChange,
  form,
  onFormChange,
  categories,
  wallets,
  currencies,
}: ExpenseDialogProps) {
  const t = useTranslations("account.addExpense");
  const labels = useControlLabels();
  const target = useWriteTarget();
  const [isSaving, setSaving] = useState(false);
  const [failure, setFailure] = useState<"write" | "rates" | null>(null);
  const isAdd = mode.kind === "add";
  const set = (change: Partial<ExpenseForm>) => onFormChange({ ...form, ...change });
  const currency = shownCurrency(form, currencies);
  const date = form.date ?? dayOf(new Date());
  // A held code that is no longer offered stays choosable, so it is written back unchanged.
  const currencyChoices = currencies.includes(currency) ? currencies : [...currencies, currency];

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave(form) || isSaving) return;
    setSaving(true);
    setFailure(null);
    const rates = await ratesForSave(target.cache);
    if (!rates) {
      setSaving(false);
      setFailure("rates");
      return;
    }
    const fields = expenseFields(form, currency, date, rates);
    const { error } = isAdd ? await insertExpense(target, fields) : await updateExpense(target, mode.id, fields);
    setSaving(false);
    if (error) {
      setFailure("write");
      return;
    }
    if (isAdd) onFormChange(clearedForm({ ...form, currency }));
    onOpenChange(false);
  };

  const textField = (key: "item" | "merchant" | "note") => (
    <div className="flex flex-col gap-2">
      <Label htmlFor={`expense-${key}`}>{t(key)}</Label>
      <Input
        id={`expense-${key}`}
        value={form[key]}
        placeholder={t(`${key}Placeholder`)}
        onChange={(e) => set({ [key]: e.target.value })}
      />
    </div>
  );

  const changeOpen = (next: boolean) => {
    if (!next) setFailure(null);
    onOpenChange(next);
  };

  return (
    <Dialog open={isOpen} onOpenChange={changeOpen}>
      <DialogContent
        closeLabel={labels.close}
        aria-describedby={undefined}
        data-dialog={isAdd ? "add-expense" : "edit-expense"}
      >
        <DialogHeader>
          <DialogTitle>{isAdd ? t("title") : t("editTitle")}</DialogTitle>
        </DialogHeader>
        {/* The field's step only guides its arrows: 12.345 is saved with all its decimals. */}
        <form noValidate onSubmit={(e) => void submit(e)} className="flex flex-col gap-4">
          <div className="grid grid-cols-3 gap-3">
            <div className="col-span-2 flex flex-col gap-2">
              <Label htmlFor="expense-amount">{t("amount")}</Label>
              <Input
                id="expense-amount"
                type="number"
                inputMode="decimal"
                step="0.01"
                min="0"
                value={form.amount}
                placeholder={t("amountPlaceholder")}
                onChange={(e) => set({ amount: e.target.value })}
              />
              <AmountLimitNote text={form.amount} />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="expense-currency">{t("currency")}</Label>
              <Select value={currency} onValueChange={(code) => set({ currency: code })}>
                <SelectTrigger id="expense-currency" aria-label={t("currency")}>
                  <SelectValue placeholder={t("currency")} />
                </SelectTrigger>
                <SelectContent>
                  {currencyChoices.map((code) => (
                    <SelectItem key={code} value={code}>
                      {code}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
          </div>
          {textField("item")}
          <div className="grid grid-cols-2 gap-3">
            <div className="flex flex-col gap-2">
              <Label htmlFor="expense-category">{t("category")}</Label>
              <RowChoice
                id="expense-category"
                label={t("category")}
                noneLabel={t("none")}
                rows={categories}
                value={form.categoryId}
                onChange={(categoryId) => set({ categoryId })}
              />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="expense-wallet">{t("wallet")}</Label>
              <RowChoice
                id="expense-wallet"
                label={t("wallet")}
                noneLabel={t("none")}
                rows={wallets}
                value={form.walletId}
                onChange={(walletId) => set({ walletId })}
              />
            </div>
          </div>
          {textField("merchant")}
          {textField("note")}
          <div className="flex flex-col gap-2">
            <Label htmlFor="expense-date">{t("date")}</Label>
            <Input id="expense-date" type="date" value={date} onChange={(e) => set({ date: e.target.value })} />
          </div>
          <div className="flex flex-col gap-2">
            <Button type="submit" disabled={!canSave(form) || isSaving}>
              {isSaving ? t(isAdd ? "saving" : "updating") : t(isAdd ? "save" : "update")}
            </Button>
            {failure && (
              <p role="alert" className="text-sm text-red-600 dark:text-red-400" data-failure={failure}>
                {failure === "rates" ? t("ratesError") : t(isAdd ? "error" : "updateError")}
              </p>
            )}
          </div>
        </form>
      </DialogContent>
    </Dialog>
  );
}
