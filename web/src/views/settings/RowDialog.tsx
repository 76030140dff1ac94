import { useState, type FormEvent } from "react";
import type { Category, Wallet } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { useControlLabels } from "../../shell/labels";
import { Button } from "../../ui/Button";
import { Checkbox } from "../../ui/Checkbox";
import { ColorSwatches } from "../../ui/ColorSwatches";
import { getCategoryIcons, getWalletIcons } from "../../ui/icons";
import { IconGrid } from "../../ui/IconGrid";
import { SymbolIcon } from "../../ui/SymbolIcon";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../../ui/Dialog";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/Popover";
import { AmountLimitNote } from "../../ui/AmountLimitNote";
import { CATEGORY_COLORS, canSaveRow, formFromRow, rowFields, type RowForm } from "./rowForm";
import { insertRow, updateRow, type ListKind } from "./writes";

interface RowDialogProps {
  kind: ListKind;
  userId: string;
  /** The row to edit, or null for a new one. */
  row: Category | Wallet | null;
  nextSortOrder: number;
  isOpen: boolean;
  onOpenChange: (isOpen: boolean) => void;
}

/** The add and edit dialog of a category or a wallet; its fields are set each time it opens. */
export function RowDialog({ kind, userId, row, nextSortOrder, isOpen, onOpenChange }: RowDialogProps) {
  const t = useTranslations(`account.settings.${kind}`);
  const labels = useControlLabels();
  const target = useWriteTarget();
  const [form, setForm] = useState<RowForm>(() => formFromRow(kind, row));
  const [isSaving, setSaving] = useState(false);
  const [isIconOpen, setIconOpen] = useState(false);
  const isCategory = kind === "categories";
  const set = (change: Partial<RowForm>) => setForm((f) => ({ ...f, ...change }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSaveRow(form) || isSaving) return;
    setSaving(true);
    const fields = rowFields(kind, form);
    const { error } = row
      ? await updateRow(target, kind, userId, row.id, fields)
      : await insertRow(target, kind, userId, fields, nextSortOrder);
    setSaving(false);
    if (!error) onOpenChange(false);
  };

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      <DialogContent closeLabel={labels.close} aria-describedby={undefined} data-dialog={kind}>
        <DialogHeader>
          <DialogTitle>{row ? t("editTitle") : t("addTitle")}</DialogTitle>
        </DialogHeader>
        <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-4">
          <div className="flex flex-col gap-2">
            <Label htmlFor="row-name">{t("name")}</Label>
            <Input
              id="row-name"
              value={form.name}
              placeholder={t("namePlaceholder")}
              onChange={(e) => set({ name: e.target.value })}
            />
          </div>
          <div className="flex flex-col gap-2">
            <Label id="row-icon-label">{t("icon")}</Label>
            {isCategory ? (
              <Popover open={isIconOpen} onOpenChange={setIconOpen}>
                <PopoverTrigger asChild>
                  <Button
                    variant="outline"
                    size="icon"
                    aria-labelledby="row-icon-label"
                    data-chosen-icon={form.icon}
                    className="size-10"
                  >
                    <SymbolIcon name={form.icon} className="size-5" style={{ color: form.color_hex }} />
                  </Button>
                </PopoverTrigger>
                <PopoverContent aria-labelledby="row-icon-label">
                  <IconGrid
                    label={t("icon")}
                    choices={getCategoryIcons()}
                    chosen={form.icon}
                    tint={form.color_hex}
                    columns={5}
                    onChoose={(icon) => {
                      set({ icon });
                      setIconOpen(false);
                    }}
                  />
                </PopoverContent>
              </Popover>
            ) : (
              <IconGrid
                label={t("icon")}
                choices={getWalletIcons()}
                chosen={form.icon}
                columns={8}
                onChoose={(icon) => set({ icon })}
              />
            )}
          </div>
          {isCategory ? (
            <div className="flex flex-col gap-2">
              <Label>{t("color")}</Label>
              <ColorSwatches
                colors={CATEGORY_COLORS}
                label={t("color")}
                chosen={form.color_hex}
                onChoose={(color_hex) => set({ color_hex })}
              />
            </div>
          ) : (
            <div className="flex flex-col gap-2">
              <Label htmlFor="row-goal">{t("monthlyGoal")}</Label>
              <Input
                id="row-goal"
                type="number"
                step="0.01"
                min="0"
                inputMode="decimal"
                value={form.goal}
                placeholder={t("goalPlaceholder")}
                onChange={(e) => set({ goal: e.target.value })}
              />
              <AmountLimitNote text={form.goal} />
            </div>
          )}
          <div className="flex flex-col gap-2">
            <Label htmlFor="row-description">{t("descriptionLabel")}</Label>
            <Input
              id="row-description"
              value={form.description}
              placeholder={t("descriptionPlaceholder")}
              onChange={(e) => set({ description: e.target.value })}
            />
          </div>
          <div className="flex items-center gap-2">
            <Checkbox
              id="row-enabled"
              checked={form.is_enabled}
              onCheckedChange={(v) => set({ is_enabled: v === true })}
            />
            <Label htmlFor="row-enabled">{t("enabled")}</Label>
          </div>
          <DialogFooter>
            <Button type="submit" disabled={!canSaveRow(form) || isSaving}>
              {isSaving ? t("saving") : t("save")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
