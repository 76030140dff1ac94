import { useSyncExternalStore } from "react";
import { useTranslations } from "../../i18n/I18nProvider";
import { Link } from "../../router/router";
import { cn, FOCUS_RING } from "../../ui/cn";
import { MailLink } from "./MailLink";
import { PAGE_WIDTH } from "./site";

type FooterLink = "privacy" | "terms";

declare const __BUILD_YEAR__: number;

const subscribeToNothing = () => () => {};
const thisYear = () => new Date().getFullYear();
const buildYear = () => __BUILD_YEAR__;

const LINK = "rounded-sm text-sm transition-colors hover:text-white";

/** The dark band under every public page; `current` is the legal page being read. */
export function Footer({ current }: { current?: FooterLink }) {
  const t = useTranslations("footer");
  const year = useSyncExternalStore(subscribeToNothing, thisYear, buildYear);
  const pageLink = (name: FooterLink) => (
    <Link
      href={`/${name}`}
      aria-current={current === name ? "page" : undefined}
      className={cn(LINK, FOCUS_RING, current === name ? "font-semibold text-white" : "text-zinc-300")}
    >
      {t(name)}
    </Link>
  );
  return (
    <footer className="bg-zinc-950 text-zinc-300 dark:border-t dark:border-zinc-800 dark:bg-black">
      <div className={cn(PAGE_WIDTH, "flex flex-col gap-8 py-10")}>
        <div className="flex flex-col items-center justify-between gap-6 sm:flex-row">
          <Link href="/" className={cn("rounded-lg", FOCUS_RING)}>
            <img src="/icon.svg" alt="Quibra" width="40" height="40" className="size-10" />
          </Link>
          <nav className="flex items-center gap-6">
            {pageLink("privacy")}
            {pageLink("terms")}
            <MailLink className={cn(LINK, "text-zinc-300")}>{t("support")}</MailLink>
          </nav>
        </div>
        <p className="border-t border-zinc-800 pt-6 text-center text-sm text-zinc-400">{t("copyright", { year })}</p>
      </div>
    </footer>
  );
}
