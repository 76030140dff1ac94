import { Apple, Check, Monitor } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { direction } from "../../i18n/locales";
import { Button } from "../../ui/Button";
import { cn, FOCUS_RING } from "../../ui/cn";
import { scrollToSection } from "./Navbar";
import { range } from "./Prose";
import { PublicPage } from "./PublicPage";
import { ACCENT, MAC_INSTALLER, PAGE_WIDTH, STORE_PAGE, WINDOWS_INSTALLER } from "./site";

const CARD = "rounded-2xl border border-zinc-200 bg-white p-6 shadow-sm dark:border-zinc-800 dark:bg-zinc-900";
const BADGE =
  "inline-flex w-fit items-center gap-1 rounded-full border border-emerald-200 bg-emerald-50 px-3 py-1 text-sm font-medium text-emerald-800 dark:border-emerald-900 dark:bg-emerald-950 dark:text-emerald-300";
const MUTED = "text-zinc-600 dark:text-zinc-300";

const FEATURE_EMOJI = ["🎤", "🧠", "🌍", "📱", "🔒", "⚡"];
// The mock-up's lines: emoji, label, time and category keys, and a fixed amount.
const PREVIEW_LINES = [
  ["☕", 1, "previewCatFood", "€4.50"],
  ["🚕", 2, "previewCatTransport", "€12.00"],
  ["🥗", 3, "previewCatFood", "€18.50"],
  ["🎬", 4, "previewCatEntertainment", "€24.00"],
] as const;

function Band({ id, className, children }: { id?: string; className?: string; children: ReactNode }) {
  return (
    <section id={id} data-section={id} className={cn("scroll-mt-16 py-16 sm:py-24", className)}>
      <div className={cn(PAGE_WIDTH, "flex flex-col gap-10")}>{children}</div>
    </section>
  );
}

function Heading({ title, subtitle, badge }: { title: ReactNode; subtitle?: string; badge?: string }) {
  return (
    <div className="mx-auto flex max-w-2xl flex-col items-center gap-4 text-center">
      {badge && <span className={BADGE}>{badge}</span>}
      <h2 className="text-3xl font-bold tracking-tight sm:text-4xl">{title}</h2>
      {subtitle && <p className={cn("text-lg", MUTED)}>{subtitle}</p>}
    </div>
  );
}

export default function PublicHomePage() {
  const t = useTranslations("home");
  const isRtl = direction(useLocale()) === "rtl";

  // Arriving from another page's section link: the section, not the top, is what was asked for.
  useEffect(() => {
    const wanted = window.location.hash.slice(1);
    if (wanted) scrollToSection(wanted, false);
  }, []);

  return (
    <PublicPage>
      <section className="bg-gradient-to-b from-emerald-50 to-white py-16 sm:py-24 dark:from-emerald-950/30 dark:to-zinc-950">
        <div className={cn(PAGE_WIDTH, "flex flex-col items-center gap-6 text-center")}>
          <span className={BADGE}>🔍 {t("badge")}</span>
          <h1 className="max-w-3xl text-4xl font-bold tracking-tight sm:text-6xl">
            {t("titleStart")}
            <span className={ACCENT}>{t("titleAccent")}</span>
          </h1>
          <p className="max-w-2xl text-xl font-medium">{t("subtitle")}</p>
          <p className={cn("max-w-2xl text-lg", MUTED)}>
            {t.rich("description", {}, { bold: (chunks) => <strong className="font-bold">{chunks}</strong> })}
          </p>
          <div className="flex flex-wrap justify-center gap-3">
            <Button asChild className="h-11 px-6">
              <a href={STORE_PAGE} target="_blank" rel="noopener noreferrer">
                {t("ctaDownload")}
              </a>
            </Button>
            <Button asChild variant="outline" className="h-11 px-6">
              <a
                href="#how-it-works"
                onClick={(event) => {
                  if (scrollToSection("how-it-works")) event.preventDefault();
                }}
              >
                {t("ctaHowItWorks")}
              </a>
            </Button>
          </div>
        </div>
      </section>

      <Band className="bg-zinc-50 dark:bg-zinc-900/40">
        <Heading title={t("problemTitle")} />
        <ul className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
          {range(4).map((k) => (
            <li key={k} className={cn(CARD, "flex flex-col gap-2")}>
              <p className="text-lg font-semibold">“{t(`problemQuote${k}`)}”</p>
              <p className={cn("text-sm", MUTED)}>{t(`problemSubtext${k}`)}</p>
            </li>
          ))}
        </ul>
      </Band>

      <Band id="how-it-works">
        <Heading badge={`⚡ ${t("howItWorksBadge")}`} title={t("howItWorksTitle")} subtitle={t("howItWorksSubtitle")} />
        <ol className="flex flex-col items-stretch gap-4 md:flex-row">
          {range(3).map((k) => (
            <li key={k} className="flex flex-1 flex-col gap-4 md:flex-row md:items-center">
              <div className={cn(CARD, "flex h-full flex-1 flex-col gap-3")}>
                <span className="flex size-10 items-center justify-center rounded-full bg-emerald-700 text-lg font-bold text-white">
                  {k}
                </span>
                <h3 className="text-lg font-semibold">{t(`step${k}Title`)}</h3>
                <p className={MUTED}>{t(`step${k}Description`)}</p>
                {k === 2 && (
                  <p className="rounded-lg bg-zinc-100 px-3 py-2 italic dark:bg-zinc-800">{t("step2Example")}</p>
                )}
                {k === 3 && <p className={cn("text-sm font-medium", ACCENT)}>{t("step3Example")}</p>}
              </div>
              {k < 3 && (
                <span aria-hidden="true" data-step-arrow="" className="hidden text-3xl text-zinc-400 md:block">
                  {isRtl ? "←" : "→"}
                </span>
              )}
            </li>
          ))}
        </ol>
        <div className="flex flex-col items-center gap-4">
          <h3 className="text-center text-lg font-semibold">{t("voiceExamplesTitle")}</h3>
          <ul className="flex max-w-4xl flex-wrap justify-center gap-2">
            {range(8).map((k) => (
              <li
                key={k}
                className="rounded-full border border-zinc-200 bg-white px-4 py-2 text-sm dark:border-zinc-800 dark:bg-zinc-900"
              >
                🎤 “{t(`voiceExample${k}`)}”
              </li>
            ))}
          </ul>
        </div>
      </Band>

      <Band className="bg-zinc-50 dark:bg-zinc-900/40">
        <div className="grid items-center gap-10 lg:grid-cols-2">
          <div className="flex flex-col gap-5">
            <h2 className="text-3xl font-bold tracking-tight sm:text-4xl">
              {t("previewTitle")}
              <span className={ACCENT}>{t("previewTitleAccent")}</span>
            </h2>
            <p className={cn("text-lg", MUTED)}>{t("previewSubtitle")}</p>
            <ul className="flex flex-col gap-3">
              {range(4).map((k) => (
                <li key={k} className="flex items-start gap-3">
                  <Check aria-hidden="true" className={cn("mt-0.5 size-5 shrink-0", ACCENT)} />
                  <span>{t(`previewBullet${k}`)}</span>
                </li>
              ))}
            </ul>
          </div>
          <figure aria-hidden="true" className={cn(CARD, "flex flex-col gap-5")}>
            <div className="flex flex-col gap-1">
              <span className={cn("text-sm", MUTED)}>{t("previewSpending")}</span>
              <span dir="ltr" className="text-4xl font-bold tracking-tight ltr:text-left rtl:text-right">
                €847.50
              </span>
              <span className={cn("text-sm", MUTED)}>
                {t("previewVsLastMonth")}{" "}
                <span dir="ltr" className="font-semibold text-emerald-700 dark:text-emerald-400">
                  -12%
                </span>
              </span>
            </div>
            <ul className="flex flex-col divide-y divide-zinc-200 dark:divide-zinc-800">
              {PREVIEW_LINES.map(([emoji, k, category, amount]) => (
                <li key={k} className="flex items-center gap-3 py-3">
                  <span className="flex size-10 items-center justify-center rounded-full bg-zinc-100 text-xl dark:bg-zinc-800">
                    {emoji}
                  </span>
                  <span className="flex flex-1 flex-col">
                    <span className="font-medium">{t(`previewExpense${k}`)}</span>
                    <span className={cn("text-sm", MUTED)}>
                      {t(`previewTime${k}`)} · {t(category)}
                    </span>
                  </span>
                  <span dir="ltr" className="font-semibold">
                    {amount}
                  </span>
                </li>
              ))}
            </ul>
          </figure>
        </div>
      </Band>

      <Band id="features">
        <Heading title={t("featuresTitle")} subtitle={t("featuresSubtitle")} />
        <ul className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {FEATURE_EMOJI.map((emoji, i) => (
            <li key={emoji} className={cn(CARD, "flex flex-col gap-3")}>
              <span aria-hidden="true" className="text-3xl">
                {emoji}
              </span>
              <h3 className="text-lg font-semibold">{t(`feature${i + 1}Title`)}</h3>
              <p className={MUTED}>{t(`feature${i + 1}Description`)}</p>
            </li>
          ))}
        </ul>
      </Band>

      <Band className="bg-zinc-50 dark:bg-zinc-900/40">
        <Heading title={t("testimonialsTitle")} />
        <ul className="grid gap-4 md:grid-cols-3">
          {range(3).map((k) => (
            <li key={k} className={cn(CARD, "flex flex-col justify-between gap-4")}>
              <blockquote className="text-lg">“{t(`testimonial${k}Quote`)}”</blockquote>
              <p className="flex flex-col">
                <span className="font-semibold">{t(`testimonial${k}Name`)}</span>
                <span className={cn("text-sm", MUTED)}>{t(`testimonial${k}Role`)}</span>
              </p>
            </li>
          ))}
        </ul>
      </Band>

      <Band>
        <Heading title={t("faqTitle")} />
        <dl className="mx-auto grid w-full max-w-3xl gap-4">
          {range(4).map((k) => (
            <div key={k} className={cn(CARD, "flex flex-col gap-2")}>
              <dt className="text-lg font-semibold">{t(`faq${k}Q`)}</dt>
              <dd className={MUTED}>{t(`faq${k}A`)}</dd>
            </div>
          ))}
        </dl>
      </Band>

      <Band className="bg-zinc-50 dark:bg-zinc-900/40">
        <Heading title={t("downloadTitle")} subtitle={t("downloadSubtitle")} />
        <div className="flex flex-col items-center gap-4">
          <div className="flex flex-wrap justify-center gap-3">
            <Button asChild className="h-11 px-6">
              <a href={MAC_INSTALLER}>
                <Apple aria-hidden="true" />
                {t("downloadMac")}
              </a>
            </Button>
            <Button asChild variant="outline" className="h-11 px-6">
              <a href={WINDOWS_INSTALLER}>
                <Monitor aria-hidden="true" />
                {t("downloadWindows")}
              </a>
            </Button>
          </div>
          <p className={cn("max-w-xl text-center text-sm", MUTED)}>{t("downloadNote")}</p>
        </div>
      </Band>

      <section className="bg-emerald-800 py-16 text-white sm:py-24 dark:bg-emerald-950">
        <div className={cn(PAGE_WIDTH, "flex flex-col items-center gap-5 text-center")}>
          <h2 className="text-3xl font-bold tracking-tight sm:text-5xl">{t("ctaTitle")}</h2>
          <p className="max-w-2xl text-lg text-emerald-50">{t("ctaSubtitle")}</p>
          <a
            href={STORE_PAGE}
            target="_blank"
            rel="noopener noreferrer"
            className={cn(
              "inline-flex h-11 items-center rounded-md bg-white px-6 text-sm font-medium text-emerald-900 transition-colors hover:bg-emerald-50",
              FOCUS_RING,
            )}
          >
            {t("ctaButton")}
          </a>
          <p className="text-sm text-emerald-100">{t("ctaFootnote")}</p>
        </div>
      </section>
    </PublicPage>
  );
}
