import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { useSyncExternalStore } from "react";
import { useTranslations } from "../i18n/I18nProvider";
import { cn, FOCUS_RING } from "../ui/cn";
import { Tooltip } from "../ui/Tooltip";
import { useControlLabels } from "./labels";
import { followTheme, readThemeChoice, storeThemeChoice, type ThemeChoice } from "./theme";

const CHOICES: readonly { value: ThemeChoice; labelKey: string; Icon: LucideIcon }[] = [
  { value: "light", labelKey: "themeLight", Icon: Sun },
  { value: "dark", labelKey: "themeDark", Icon: Moon },
  { value: "system", labelKey: "themeSystem", Icon: Monitor },
];

export function ThemeSwitch() {
  const t = useTranslations("account");
  const labels = useControlLabels();
  // The pre-rendered markup knows no stored choice; the page takes it over once it runs.
  const current = useSyncExternalStore<ThemeChoice | null>(followTheme, readThemeChoice, () => null);
  return (
    <div
      role="group"
      aria-label={labels.theme}
      className="flex w-fit items-center gap-1 rounded-full border border-zinc-200 bg-white p-1 dark:border-zinc-800 dark:bg-zinc-950"
    >
      {CHOICES.map(({ value, labelKey, Icon }) => {
        const isChosen = current === value;
        return (
          <Tooltip key={value} label={t(labelKey)}>
            <button
              type="button"
              aria-pressed={isChosen}
              aria-label={t(labelKey)}
              data-theme-choice={value}
              onClick={() => storeThemeChoice(value)}
              className={cn(
                "flex size-7 items-center justify-center rounded-full text-zinc-500 transition-colors hover:text-zinc-900 dark:text-zinc-400 dark:hover:text-zinc-50",
                isChosen &&
                  "bg-zinc-900 text-white hover:text-white dark:bg-zinc-100 dark:text-zinc-900 dark:hover:text-zinc-900",
                FOCUS_RING,
              )}
            >
              <Icon className="size-3.5" />
            </button>
          </Tooltip>
        );
      })}
    </div>
  );
}
