import type { ReactNode } from "react";
import { useTranslations } from "../i18n/I18nProvider";
import { AmountLimitNote } from "./AmountLimitNote";
import { ChoiceSelect } from "./ChoiceSelect";
import { Field } from "./Field";
import { FormDialog } from "./FormDialog";
import { Input } from "./Input";

/**
 * The add or edit dialog of a money entry (a debt, a recurring payment): its texts come from the
 * view's catalog section, which names them alike, and the amount with its currency leads the form.
 */
export function AmountFormDialog({
  section,
  name,
  isEdit,
  amount,
  currency,
  currencies,
  onAmountChange,
  onCurrencyChange,
  canSave,
  save,
  hasFailed,
  onFailedChange,
  onClose,
  children,
}: {
  /** The catalog section with addTitle, editTitle, formDescription, amount, currency and the button texts. */
  section: string;
  /** Prefix of the field ids and the dialog's data name. */
  name: string;
  isEdit: boolean;
  amount: string;
  currency: string;
  currencies: readonly string[];
  onAmountChange: (amount: string) => void;
  onCurrencyChange: (currency: string) => void;
  canSave: boolean;
  save: () => Promise<boolean>;
  hasFailed: boolean;
  onFailedChange: (hasFailed: boolean) => void;
  onClose: () => void;
  children: ReactNode;
}) {
  const t = useTranslations(section);
  const controls = useTranslations("account.controls");
  return (
    <FormDialog
      isOpen
      onClose={onClose}
      name={name}
      texts={{
        title: isEdit ? t("editTitle") : t("addTitle"),
        description: t("formDescription"),
        cancel: t("cancel"),
        save: t("save"),
        saving: t("saving"),
        saveError: t("saveError"),
        close: controls("close"),
      }}
      canSave={canSave}
      save={save}
      hasFailed={hasFailed}
      onFailedChange={onFailedChange}
    >
      <div className="grid grid-cols-3 gap-3">
        <Field id={`${name}-amount`} label={t("amount")} className="col-span-2">
          <Input
            id={`${name}-amount`}
            type="number"
            inputMode="decimal"
            min="0"
            step="0.01"
            value={amount}
            onChange={(e) => onAmountChange(e.target.value)}
          />
          <AmountLimitNote text={amount} />
        </Field>
        <Field id={`${name}-currency`} label={t("currency")}>
          <ChoiceSelect
            id={`${name}-currency`}
            label={t("currency")}
            value={currency}
            choices={currencies.map((code) => ({ value: code, label: code }))}
            onChange={onCurrencyChange}
          />
        </Field>
      </div>
      {children}
    </FormDialog>
  );
}
