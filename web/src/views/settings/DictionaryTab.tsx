import { Plus, X } from "lucide-react";
import { useState, type FormEvent } from "react";
import type { UserSettings } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { useControlLabels } from "../../shell/labels";
import { Badge } from "../../ui/Badge";
import { SettingsCard } from "./SettingsCard";
import { Button } from "../../ui/Button";
import { cn, FOCUS_RING } from "../../ui/cn";
import { Input } from "../../ui/Input";
import { addWord, removeWord } from "./dictionary";
import { updateSettings } from "./writes";

export function DictionaryTab({ settings }: { settings: UserSettings }) {
  const t = useTranslations("account.settings.dictionary");
  const tRemove = useTranslations("account.voiceExpense");
  const labels = useControlLabels();
  const target = useWriteTarget();
  // Kept by the tab from here on; later reads of the row do not reset it.
  const [words, setWords] = useState<string[]>(() => settings.dictionary_words ?? []);
  const [draft, setDraft] = useState("");
  const [writes, setWrites] = useState(0);

  const write = (next: string[]) => {
    setWords(next);
    setWrites((n) => n + 1);
    void updateSettings(target, settings.user_id, { dictionary_words: next }).finally(() => setWrites((n) => n - 1));
  };

  const add = (event: FormEvent) => {
    event.preventDefault();
    const next = addWord(words, draft);
    if (!next) return;
    setDraft("");
    write(next);
  };

  return (
    <SettingsCard title={t("title")} description={t("description")}>
      <form onSubmit={add} className="flex gap-2">
        <Input
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          placeholder={t("placeholder")}
          aria-label={t("placeholder")}
        />
        <Button type="submit" size="icon" aria-label={labels.addWord} disabled={draft.trim() === "" || writes > 0}>
          <Plus />
        </Button>
      </form>
      {words.length === 0 ? (
        <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("empty")}</p>
      ) : (
        <ul className="flex flex-wrap gap-2" aria-label={t("title")}>
          {words.map((word, index) => (
            <li key={`${index}:${word}`}>
              <Badge className="py-1 ps-2.5 pe-1 text-sm" data-word={word}>
                <span className="whitespace-pre-wrap">{word}</span>
                <button
                  type="button"
                  aria-label={`${tRemove("remove")} ${word}`}
                  onClick={() => write(removeWord(words, word))}
                  className={cn("rounded-sm p-0.5 opacity-60 hover:opacity-100", FOCUS_RING)}
                >
                  <X className="size-3.5" />
                </button>
              </Badge>
            </li>
          ))}
        </ul>
      )}
    </SettingsCard>
  );
}
