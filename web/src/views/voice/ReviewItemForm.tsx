import { X } from "lucide-react";
import type { Category, Wallet } from "../../backend/rows";
import { useTranslations } from "../../i18n/I18nProvider";
import { Badge } from "../../ui/Badge";
import { Button } from "../../ui/Button";
import { Checkbox } from "../../ui/Checkbox";
import { ChoiceSelect } from "../../ui/ChoiceSelect";
import { cn, FOCUS_RING } from "../../ui/cn";
import { Field } from "../../ui/Field";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { DIRECTIONS, FREQUENCIES, kindOf, withTick } from "./review";
import type { VoiceReviewItem } from "./types";

export interface ReviewItemProps {
  item: VoiceReviewItem;
  position: number;
  canRemove: boolean;
  categories: readonly Category[];
  wallets: readonly Wallet[];
  currencyCodes: readonly string[];
  onChange: (item: VoiceReviewItem) => void;
  onRemove: () => void;
}

export function ReviewItemForm({
  item,
  position,
  canRemove,
  categories,
  wallets,
  currencyCodes,
  onChange,
  onRemove,
}: ReviewItemProps) {
  const t = useTranslations("account.voiceExpense");
  const kind = kindOf(item);
  const id = (field: string) => `voice-${item.id}-${field}`;
  const set = (patch: Partial<VoiceReviewItem>) => onChange({ ...item, ...patch });
  const text = (field: "item" | "merchant", label: string) => (
    <Field id={id(field)} label={label}>
      <Input id={id(field)} value={item[field]} onChange={(event) => set({ [field]: event.target.value })} />
    </Field>
  );
  const tick = (box: "recurring" | "debt", isTicked: boolean) => (
    <div className="flex items-center gap-2">
      <Checkbox
        id={id(box)}
        checked={isTicked}
        onCheckedChange={(state) => onChange(withTick(item, box, state === true))}
      />
      <Label htmlFor={id(box)}>{t(box)}</Label>
    </div>
  );

  return (
    <li
      className="rounded-xl border border-zinc-200 p-4 dark:border-zinc-800"
      aria-labelledby={id("heading")}
      data-review-item={position}
    >
      <div className="mb-4 flex items-center justify-between gap-2">
        <h4 id={id("heading")} className="flex items-center gap-2 text-sm font-medium">
          <span className="flex size-6 items-center justify-center rounded-full bg-zinc-900 text-xs text-white dark:bg-zinc-100 dark:text-zinc-900">
            {position}
          </span>
          <Badge tone="outline" data-kind={kind}>
            {t(kind)}
          </Badge>
        </h4>
        {canRemove && (
          <Button variant="ghost" size="sm" onClick={onRemove}>
            <X aria-hidden />
            {t("remove")}
          </Button>
        )}
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field id={id("amount")} label={t("amount")}>
          <Input
            id={id("amount")}
            type="number"
            inputMode="decimal"
            min={0}
            step={0.01}
            value={item.amount}
            onChange={(event) => set({ amount: event.target.value })}
          />
        </Field>
        <Field id={id("currency")} label={t("currency")}>
          <ChoiceSelect
            isUnknownUnshown
            id={id("currency")}
            label={t("currency")}
            value={item.currency}
            choices={currencyCodes.map((code) => ({ value: code, label: code }))}
            onChange={(currency) => set({ currency })}
          />
        </Field>
        {text("item", t("item"))}
        <Field id={id("category")} label={t("category")}>
          <ChoiceSelect
            isUnknownUnshown
            id={id("category")}
            label={t("category")}
            value={item.categoryId}
            choices={categories.map((row) => ({ value: row.id, label: row.name }))}
            onChange={(categoryId) => set({ categoryId })}
          />
        </Field>
        <Field id={id("wallet")} label={t("wallet")}>
          <ChoiceSelect
            isUnknownUnshown
            id={id("wallet")}
            label={t("wallet")}
            value={item.walletId}
            choices={wallets.map((row) => ({ value: row.id, label: row.name }))}
            onChange={(walletId) => set({ walletId })}
          />
        </Field>
        {text("merchant", t(item.isDebt ? "person" : "merchant"))}
        <Field id={id("date")} label={t("date")}>
          <Input
            id={id("date")}
            type="date"
            value={item.date}
            onChange={(event) => set({ date: event.target.value })}
          />
        </Field>
        <Field id={id("note")} label={t("note")} className="sm:col-span-2">
          <textarea
            id={id("note")}
            rows={2}
            value={item.note}
            onChange={(event) => set({ note: event.target.value })}
            className={cn(
              "min-h-16 w-full rounded-md border border-zinc-200 bg-transparent px-3 py-2 text-sm dark:border-zinc-800",
              FOCUS_RING,
            )}
          />
        </Field>
      </div>
      <div className="mt-4 flex flex-wrap items-end gap-6">
        {tick("recurring", item.isRecurring)}
        {tick("debt", item.isDebt)}
        {item.isRecurring && (
          <Field id={id("frequency")} label={t("frequency")} className="min-w-44">
            <ChoiceSelect
              isUnknownUnshown
              id={id("frequency")}
              label={t("frequency")}
              value={item.frequency}
              choices={FREQUENCIES.map((value) => ({ value, label: t(`frequencies.${value}`) }))}
              onChange={(frequency) => set({ frequency })}
            />
          </Field>
        )}
        {item.isDebt && (
          <Field id={id("direction")} label={t("direction")} className="min-w-44">
            <ChoiceSelect
              id={id("direction")}
              label={t("direction")}
              value={item.debtDirection}
              choices={DIRECTIONS.map((value) => ({ value, label: t(`directions.${value}`) }))}
              onChange={(value) => set({ debtDirection: DIRECTIONS.find((known) => known === value) ?? "unspecified" })}
            />
          </Field>
        )}
        {item.isDebt && (
          <Field id={id("dueDate")} label={t("dueDate")}>
            <Input
              id={id("dueDate")}
              type="date"
              value={item.debtDueDate}
              onChange={(event) => set({ debtDueDate: event.target.value })}
            />
          </Field>
        )}
      </div>
    </li>
  );
}
