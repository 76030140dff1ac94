import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { useControlLabels } from "../../shell/labels";
import { ChoiceSelect } from "../../ui/ChoiceSelect";
import { Field } from "../../ui/Field";
import { FormDialog } from "../../ui/FormDialog";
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
  const labels = useControlLabels();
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
    <FormDialog
      isOpen
      onClose={onClose}
      name="debt"
      texts={{
        title: state.id ? t("editTitle") : t("addTitle"),
        description: t("formDescription"),
        cancel: t("cancel"),
        save: t("save"),
        saving: t("saving"),
        saveError: t("saveError"),
        close: labels.close,
      }}
      canSave={canSaveDebt(form)}
      save={save}
      hasFailed={hasFailed}
      onFailedChange={onFailedChange}
    >
      <div className="grid grid-cols-3 gap-3">
        <Field id="debt-amount" label={t("amount")} className="col-span-2">
          <Input
            id="debt-amount"
            type="number"
            inputMode="decimal"
            min="0"
            step="0.01"
            value={form.amount}
            onChange={(e) => set({ amount: e.target.value })}
          />
        </Field>
        <Field id="debt-currency" label={t("currency")}>
          <ChoiceSelect
            id="debt-currency"
            label={t("currency")}
            value={form.currency}
            choices={currencies.map((code) => ({
              value: code,
              label: code,
            }))}
            onChange={(currency) => set({ currency })}
          />
        </Field>
      </div>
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
    </FormDialog>
  );
}
