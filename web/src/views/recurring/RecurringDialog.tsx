import type { NamedRow } from "../../backend/queries";
import { useWriteTarget } from "../../backend/useQuery";
import { AmountFormDialog } from "../../ui/AmountFormDialog";
import { useTranslations } from "../../i18n/I18nProvider";
import { ChoiceSelect } from "../../ui/ChoiceSelect";
import { Field } from "../../ui/Field";
import { Input } from "../../ui/Input";
import { canSaveRecurring, FREQUENCIES, recurringFields, type RecurringForm } from "./recurringRules";
import { insertRecurring, updateRecurring } from "./writes";

export interface RecurringDialogState {
  /** Null for a new entry. */
  id: string | null;
  form: RecurringForm;
}

const asChoices = (rows: readonly NamedRow[]) => rows.map((row) => ({ value: row.id, label: row.name }));

export function RecurringDialog({
  state,
  onClose,
  onFormChange,
  currencies,
  categories,
  wallets,
  hasFailed,
  onFailedChange,
}: {
  state: RecurringDialogState | null;
  onClose: () => void;
  onFormChange: (form: RecurringForm) => void;
  currencies: readonly string[];
  categories: readonly NamedRow[];
  wallets: readonly NamedRow[];
  /** Kept by the view: the error line stays until the next save, across closing. */
  hasFailed: boolean;
  onFailedChange: (hasFailed: boolean) => void;
}) {
  const t = useTranslations("account.recurring");
  const target = useWriteTarget();
  if (!state) return null;
  const { form } = state;
  const set = (change: Partial<RecurringForm>) => onFormChange({ ...form, ...change });
  const save = async () => {
    const fields = recurringFields(form);
    const result = state.id ? await updateRecurring(target, state.id, fields) : await insertRecurring(target, fields);
    return !result.error;
  };

  return (
    <AmountFormDialog
      section="account.recurring"
      name="recurring"
      isEdit={state.id !== null}
      amount={form.amount}
      currency={form.currency}
      currencies={currencies}
      onAmountChange={(amount) => set({ amount })}
      onCurrencyChange={(currency) => set({ currency })}
      canSave={canSaveRecurring(form)}
      save={save}
      hasFailed={hasFailed}
      onFailedChange={onFailedChange}
      onClose={onClose}
    >
      <Field id="recurring-item" label={t("item")}>
        <Input id="recurring-item" value={form.item} onChange={(e) => set({ item: e.target.value })} />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field id="recurring-category" label={t("category")}>
          <ChoiceSelect
            id="recurring-category"
            label={t("category")}
            value={form.categoryId}
            choices={asChoices(categories)}
            onChange={(categoryId) => set({ categoryId })}
          />
        </Field>
        <Field id="recurring-wallet" label={t("wallet")}>
          <ChoiceSelect
            id="recurring-wallet"
            label={t("wallet")}
            value={form.walletId}
            choices={asChoices(wallets)}
            onChange={(walletId) => set({ walletId })}
          />
        </Field>
      </div>
      <div className="grid grid-cols-2 gap-3">
        <Field id="recurring-frequency" label={t("frequency")}>
          <ChoiceSelect
            id="recurring-frequency"
            label={t("frequency")}
            value={form.frequency}
            choices={FREQUENCIES.map((frequency) => ({
              value: frequency,
              label: t(`frequencies.${frequency}`),
            }))}
            onChange={(frequency) => set({ frequency })}
          />
        </Field>
        <Field id="recurring-next-due-date" label={t("nextDueDate")}>
          <Input
            id="recurring-next-due-date"
            type="date"
            required
            value={form.nextDueDate}
            onChange={(e) => set({ nextDueDate: e.target.value })}
          />
        </Field>
      </div>
      <Field id="recurring-merchant" label={t("merchant")}>
        <Input id="recurring-merchant" value={form.merchant} onChange={(e) => set({ merchant: e.target.value })} />
      </Field>
      <Field id="recurring-note" label={t("note")}>
        <Input id="recurring-note" value={form.note} onChange={(e) => set({ note: e.target.value })} />
      </Field>
    </AmountFormDialog>
  );
}
