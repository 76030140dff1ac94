import { useEffect, type ReactNode } from "react";
import { AccountFrame } from "../shell/AccountFrame";
import { isAccountPath } from "../shell/navigation";
import { followTheme } from "../shell/theme";
import { DesktopAuthListener } from "./DesktopAuthListener";
import { useRouter } from "../router/router";
import { useLocale, useTranslations } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { invoke, isDesktopHost } from "../lib/bridge";
import { menuTexts } from "./menuTexts";

/** The frame shared by every page of one locale; app-wide listeners mount here once. */
export function LocaleLayout({ children }: { children: ReactNode }) {
  const { path } = useRouter();
  // The stored theme is applied before the first paint; from then on it follows changes.
  useEffect(() => followTheme(), []);
  const locale = useLocale();
  const t = useTranslations("menu");
  // The host's menu bar follows the page's language; a host without the command keeps its own.
  useEffect(() => {
    if (!isDesktopHost()) return;
    invoke("plugin:menu|set_text", { texts: menuTexts(t), rtl: direction(locale) === "rtl" }).catch(() => {});
  }, [locale, t]);
  return (
    <>
      <DesktopAuthListener />
      {isAccountPath(path) ? <AccountFrame>{children}</AccountFrame> : children}
    </>
  );
}
