import { useWriteTarget } from "../../backend/useQuery";
import { AmountFormDialog } from "../../ui/AmountFormDialog";
import { useTranslations } from "../../i18n/I18nProvider";
import { ChoiceSelect } from "../../ui/ChoiceSelect";
import { Field } from "../../ui/Field";
import { Input } from "../../ui/Input";
import { canSaveDebt, debtFields, directionKey, DIRECTIONS, type DebtForm } from "./debtRules";
import { insertDebt, updateDebt } from "./writes";

export interface DebtDialogState {
  /** Null for a new debt. */
  id: string | null;
  form: DebtForm;
}

export function DebtDialog({
  state,
  onClose,
  onFormChange,
  currencies,
  hasFailed,
  onFailedChange,
}: {
  state: DebtDialogState | null;
  onClose: () => void;
  onFormChange: (form: DebtForm) => void;
  currencies: readonly string[];
  /** Kept by the view: the error line stays until the next save, across closing. */
  hasFailed: boolean;
  onFailedChange: (hasFailed: boolean) => void;
}) {
  const t = useTranslations("account.debts");
  const target = useWriteTarget();
  if (!state) return null;
  const { form } = state;
  const set = (change: Partial<DebtForm>) => onFormChange({ ...form, ...change });
  const save = async () => {
    const fields = debtFields(form);
    const result = state.id ? await updateDebt(target, state.id, fields) : await insertDebt(target, fields);
    return !result.error;
  };

  return (
    <AmountFormDialog
      section="account.debts"
      name="debt"
      isEdit={state.id !== null}
      amount={form.amount}
      currency={form.currency}
      currencies={currencies}
      onAmountChange={(amount) => set({ amount })}
      onCurrencyChange={(currency) => set({ currency })}
      canSave={canSaveDebt(form)}
      save={save}
      hasFailed={hasFailed}
      onFailedChange={onFailedChange}
      onClose={onClose}
    >
      <Field id="debt-description" label={t("description")}>
        <Input id="debt-description" value={form.description} onChange={(e) => set({ description: e.target.value })} />
      </Field>
      <Field id="debt-person" label={t("person")}>
        <Input id="debt-person" value={form.person} onChange={(e) => set({ person: e.target.value })} />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field id="debt-direction" label={t("direction")}>
          <ChoiceSelect
            id="debt-direction"
            label={t("direction")}
            value={form.direction}
            choices={DIRECTIONS.map((direction) => ({
              value: direction,
              label: t(directionKey(direction)),
            }))}
            onChange={(direction) => set({ direction })}
          />
        </Field>
        <Field id="debt-due-date" label={t("dueDate")}>
          <Input
            id="debt-due-date"
            type="date"
            value={form.dueDate}
            onChange={(e) => set({ dueDate: e.target.value })}
          />
        </Field>
      </div>
    </AmountFormDialog>
  );
}
