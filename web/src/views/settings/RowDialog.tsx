import { Check } from "lucide-react";
import { useState, type FormEvent } from "react";
import type { Category, Wallet } from "../../backend/rows";
import { useQueryCache } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { getCategoryIcons, getWalletIcons, resolveIcon, type IconChoice } from "../../lib/icons";
import { useControlLabels } from "../../shell/labels";
import { Button } from "../../ui/Button";
import { Checkbox } from "../../ui/Checkbox";
import { cn, FOCUS_RING } from "../../ui/cn";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../../ui/Dialog";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/Popover";
import { CATEGORY_COLORS, formFromRow, rowFields, type RowForm } from "./rowForm";
import { insertRow, updateRow, type ListKind } from "./writes";

interface IconGridProps {
  label: string;
  choices: IconChoice[];
  chosen: string;
  tint?: string;
  columns: number;
  onChoose: (name: string) => void;
}

function IconGrid({ label, choices, chosen, tint, columns, onChoose }: IconGridProps) {
  return (
    <div
      role="group"
      aria-label={label}
      className="grid gap-1.5"
      style={{ gridTemplateColumns: `repeat(${columns}, 2.5rem)` }}
    >
      {choices.map(({ name, Icon }) => {
        const isChosen = name === chosen;
        return (
          <button
            key={name}
            type="button"
            aria-label={name}
            aria-pressed={isChosen}
            data-icon={name}
            onClick={() => onChoose(name)}
            className={cn(
              "flex size-10 items-center justify-center rounded-md border hover:bg-zinc-100 dark:hover:bg-zinc-800",
              isChosen ? "border-zinc-900 bg-zinc-100 dark:border-zinc-100 dark:bg-zinc-800" : "border-transparent",
              FOCUS_RING,
            )}
          >
            <Icon className="size-5" style={tint ? { color: tint } : undefined} />
          </button>
        );
      })}
    </div>
  );
}

function ColorSwatches({
  label,
  chosen,
  onChoose,
}: {
  label: string;
  chosen: string;
  onChoose: (hex: string) => void;
}) {
  return (
    <div role="group" aria-label={label} className="grid w-fit grid-cols-8 gap-2">
      {CATEGORY_COLORS.map((hex) => {
        const isChosen = hex === chosen;
        return (
          <button
            key={hex}
            type="button"
            aria-label={hex}
            aria-pressed={isChosen}
            data-color={hex}
            onClick={() => onChoose(hex)}
            className={cn("flex size-7 items-center justify-center rounded-full", FOCUS_RING)}
            style={{ backgroundColor: hex }}
          >
            {isChosen && <Check className="size-4 text-white" strokeWidth={3} />}
          </button>
        );
      })}
    </div>
  );
}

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
  const cache = useQueryCache();
  const [form, setForm] = useState<RowForm>(() => formFromRow(kind, row));
  const [isSaving, setSaving] = useState(false);
  const [isIconOpen, setIconOpen] = useState(false);
  const isCategory = kind === "categories";
  const set = (change: Partial<RowForm>) => setForm((f) => ({ ...f, ...change }));
  const ChosenIcon = resolveIcon(form.icon);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (form.name.trim() === "" || isSaving) return;
    setSaving(true);
    const fields = rowFields(kind, form);
    const isDone = row
      ? await updateRow(cache, kind, userId, row.id, fields)
      : await insertRow(cache, kind, userId, fields, nextSortOrder);
    setSaving(false);
    if (isDone) onOpenChange(false);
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
                    <ChosenIcon className="size-5" style={{ color: form.color_hex }} />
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
              <ColorSwatches label={t("color")} chosen={form.color_hex} onChoose={(color_hex) => set({ color_hex })} />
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
            <Button type="submit" disabled={form.name.trim() === "" || isSaving}>
              {isSaving ? t("saving") : t("save")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
