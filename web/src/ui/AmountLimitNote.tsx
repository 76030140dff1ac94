import { useTranslations } from "../i18n/I18nProvider";
import { isStorableAmount } from "../lib/money";

/** Whether typed amount text is a number the backend would refuse as larger or finer than money. */
export function isOutOfRange(text: string): boolean {
  const value = Number(text);
  return text.trim() !== "" && !Number.isNaN(value) && !isStorableAmount(value);
}

/** Says why Save stays off while the typed amount is larger or finer than any amount of money. */
export function AmountLimitNote({ text }: { text: string }) {
  const t = useTranslations("account.controls");
  if (!isOutOfRange(text)) return null;
  return (
    <p role="status" className="text-xs text-red-600 dark:text-red-400">
      {t("amountOutOfRange")}
    </p>
  );
}
