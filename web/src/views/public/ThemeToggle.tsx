import { Moon, Sun } from "lucide-react";
import { useSyncExternalStore } from "react";
import { useTranslations } from "../../i18n/I18nProvider";
import { followTheme, storeThemeChoice } from "../../shell/theme";
import { Button } from "../../ui/Button";

const isDarkNow = () => document.documentElement.classList.contains("dark");

/** Sun while dark, moon while light; an empty box of the same size in the pre-rendered page. */
export function ThemeToggle() {
  const t = useTranslations("nav");
  const isDark = useSyncExternalStore<boolean | null>(followTheme, isDarkNow, () => null);
  if (isDark === null) return <span aria-hidden="true" className="size-9 shrink-0" data-theme-toggle="pending" />;
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={t("toggleDarkMode")}
      data-theme-toggle={isDark ? "dark" : "light"}
      onClick={() => storeThemeChoice(isDark ? "light" : "dark")}
    >
      {isDark ? <Sun /> : <Moon />}
    </Button>
  );
}
