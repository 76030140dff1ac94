import { useState, type FormEvent } from "react";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { useControlLabels } from "../../shell/labels";
import { Button } from "../../ui/Button";
import { ChoiceSelect } from "../../ui/ChoiceSelect";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/Dialog";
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
  const labels = useControlLabels();
  const target = useWriteTarget();
  const [isSaving, setSaving] = useState(false);
  const form = state?.form;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!state || !canSaveDebt(state.form) || isSaving) return;
    setSaving(true);
    onFailedChange(false);
    const fields = debtFields(state.form);
    const result = state.id ? await updateDebt(target, state.id, fields) : await insertDebt(target, fields);
    setSaving(false);
    if (result.error) onFailedChange(true);
    else onClose();
  };

  const set = (change: Partial<DebtForm>) => form && onFormChange({ ...form, ...change });

  return (
    <Dialog open={state !== null} onOpenChange={(open) => !open && onClose()}>
      {form && (
        <DialogContent closeLabel={labels.close} data-dialog="debt">
          <DialogHeader>
            <DialogTitle>{state.id ? t("editTitle") : t("addTitle")}</DialogTitle>
            <DialogDescription>{t("formDescription")}</DialogDescription>
          </DialogHeader>
          <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-4">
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
              <Input
                id="debt-description"
                value={form.description}
                onChange={(e) => set({ description: e.target.value })}
              />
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
            {hasFailed && (
              <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                {t("saveError")}
              </p>
            )}
            <DialogFooter>
              <Button variant="outline" onClick={onClose}>
                {t("cancel")}
              </Button>
              <Button type="submit" disabled={!canSaveDebt(form) || isSaving}>
                {isSaving ? t("saving") : t("save")}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      )}
    </Dialog>
  );
}
