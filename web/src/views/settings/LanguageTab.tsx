import { useMemo, useState } from "react";
import { QUERIES } from "../../backend/queries";
import type { SpokenLanguageVariant, UserSettings } from "../../backend/rows";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { Badge } from "../../ui/Badge";
import { SettingsCard } from "./SettingsCard";
import { Button } from "../../ui/Button";
import { Label } from "../../ui/Label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/Select";
import { Skeleton } from "../../ui/Skeleton";
import { chosenLanguage, groupVariants, isVariantChanged, providerLabel, variantForLanguage } from "./language";
import { updateSettings } from "./writes";

// A choice list cannot carry an empty value; this one stands for "no language".
const NONE = "__none__";

export function LanguageTab({ settings }: { settings: UserSettings }) {
  const t = useTranslations("account.settings.spokenLanguage");
  const variants = useQuery(QUERIES.spokenLanguageVariants);
  return (
    <SettingsCard title={t("title")} description={t("description")}>
      {variants.status === "pending" ? (
        <div className="flex flex-col gap-4">
          <Skeleton className="h-9 w-full" />
          <Skeleton className="h-9 w-full" />
        </div>
      ) : (
        <LanguageForm settings={settings} variants={variants.data ?? []} />
      )}
    </SettingsCard>
  );
}

function LanguageForm({ settings, variants }: { settings: UserSettings; variants: SpokenLanguageVariant[] }) {
  const t = useTranslations("account.settings.spokenLanguage");
  const target = useWriteTarget();
  const groups = useMemo(() => groupVariants(variants), [variants]);
  const stored = settings.spoken_language_variant_id;
  const [chosenId, setChosenId] = useState<string | null>(stored ?? null);
  const [isSaving, setSaving] = useState(false);

  const chosen = variants.find((v) => v.id === chosenId);
  const language = chosenLanguage(variants, chosenId);
  const group = groups.find((g) => g.name === language);
  const canSave = isVariantChanged(chosenId, stored) && !isSaving;

  const save = async () => {
    setSaving(true);
    await updateSettings(target, settings.user_id, { spoken_language_variant_id: chosenId });
    setSaving(false);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2">
        <Label htmlFor="spoken-language">{t("language")}</Label>
        {/* A stored variant that is no longer offered shows no language, yet choosing "none" still clears it. */}
        <Select
          value={language ?? (chosenId === null ? NONE : "")}
          onValueChange={(v) => setChosenId(variantForLanguage(groups, v === NONE ? null : v))}
        >
          <SelectTrigger id="spoken-language">
            <SelectValue placeholder={t("selectLanguage")} />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={NONE}>{t("selectLanguage")}</SelectItem>
            {groups.map((g) => (
              <SelectItem key={g.name} value={g.name}>
                {g.name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="spoken-variant">{t("variant")}</Label>
        <Select value={group ? (chosenId ?? undefined) : ""} onValueChange={setChosenId} disabled={!group}>
          <SelectTrigger id="spoken-variant">
            <SelectValue placeholder={t("selectVariant")} />
          </SelectTrigger>
          <SelectContent>
            {group?.variants.map((v) => (
              <SelectItem key={v.id} value={v.id}>
                {v.display_name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      {chosen && (
        <p className="flex items-center gap-2 text-sm" data-provider={chosen.provider}>
          <span className="text-zinc-500 dark:text-zinc-400">{t("provider")}:</span>
          <Badge>{providerLabel(chosen.provider)}</Badge>
        </p>
      )}
      <div>
        <Button onClick={() => void save()} disabled={!canSave}>
          {isSaving ? t("saving") : t("save")}
        </Button>
      </div>
    </div>
  );
}
