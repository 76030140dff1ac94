import type { MouseEvent } from "react";
import { useTranslations } from "../../i18n/I18nProvider";
import { Link, useRouter } from "../../router/router";
import { Button } from "../../ui/Button";
import { cn, FOCUS_RING } from "../../ui/cn";
import { LanguageMenu } from "./LanguageMenu";
import { PAGE_WIDTH, STORE_PAGE, type Section } from "./site";
import { ThemeToggle } from "./ThemeToggle";

/** Scrolls the home page to a section below the fixed bar; false when the element is not on this page. */
export function scrollToSection(id: string, isGlide = true): boolean {
  const target = document.getElementById(id);
  if (!target) return false;
  const isCalm = matchMedia("(prefers-reduced-motion: reduce)").matches;
  target.scrollIntoView({ behavior: isGlide && !isCalm ? "smooth" : "auto", block: "start" });
  return true;
}

function SectionLink({ section, label, isCurrent }: { section: Section; label: string; isCurrent: boolean }) {
  const { path } = useRouter();
  // On the home page the section is already there: scroll to it and keep the address's hash.
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    if (path !== "/" && path !== "") return;
    if (!scrollToSection(section)) return;
    event.preventDefault();
    window.history.replaceState(window.history.state, "", `#${section}`);
  };
  return (
    <Link
      href={`/#${section}`}
      onClick={onClick}
      aria-current={isCurrent ? "true" : undefined}
      className={cn(
        "rounded-sm text-sm transition-colors hover:text-zinc-950 dark:hover:text-white",
        isCurrent ? "font-semibold text-zinc-950 dark:text-white" : "text-zinc-600 dark:text-zinc-300",
        FOCUS_RING,
      )}
    >
      {label}
    </Link>
  );
}

/** The bar over every public page; `current` is the page's own link, drawn emphasised. */
export function Navbar({ current }: { current?: Section | "support" }) {
  const t = useTranslations("nav");
  return (
    <header className="fixed inset-x-0 top-0 z-40 border-b border-zinc-200/80 bg-white/85 backdrop-blur dark:border-zinc-800/80 dark:bg-zinc-950/85">
      <nav className={cn(PAGE_WIDTH, "grid h-16 grid-cols-[1fr_auto_1fr] items-center gap-2")}>
        <div className="hidden items-center gap-6 md:flex">
          <SectionLink section="how-it-works" label={t("howItWorks")} isCurrent={current === "how-it-works"} />
          <SectionLink section="features" label={t("features")} isCurrent={current === "features"} />
        </div>
        <Link href="/" className={cn("col-start-2 rounded-lg", FOCUS_RING)}>
          <img src="/icon.svg" alt="Quibra" width="36" height="36" className="size-9" />
        </Link>
        <div className="col-start-3 flex items-center justify-end gap-1 sm:gap-2">
          <LanguageMenu />
          <ThemeToggle />
          <Button asChild variant="ghost" className="px-2 sm:px-3">
            <Link href="/sign-in">{t("signIn")}</Link>
          </Button>
          <Button asChild className="max-md:hidden">
            <a href={STORE_PAGE} target="_blank" rel="noopener noreferrer">
              {t("downloadApp")}
            </a>
          </Button>
        </div>
      </nav>
    </header>
  );
}
