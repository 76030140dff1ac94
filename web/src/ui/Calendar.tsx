import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ComponentProps } from "react";
import { DayPicker } from "react-day-picker";
import { ar } from "react-day-picker/locale/ar";
import { enUS } from "react-day-picker/locale/en-US";
import { es } from "react-day-picker/locale/es";
import { fr } from "react-day-picker/locale/fr";
import { useLocale } from "../i18n/I18nProvider";
import { direction, type Locale } from "../i18n/locales";
import { cn, FOCUS_RING } from "./cn";

const CALENDAR_LOCALES = { en: enUS, fr, es, ar } as const satisfies Record<Locale, unknown>;

const DAY_BUTTON = cn(
  "inline-flex size-9 items-center justify-center rounded-md text-sm tabular-nums hover:bg-zinc-100 dark:hover:bg-zinc-800 disabled:pointer-events-none",
  FOCUS_RING,
);

const NAV_BUTTON = cn(
  "inline-flex size-7 items-center justify-center rounded-md border border-zinc-200 hover:bg-zinc-100 disabled:opacity-40 aria-disabled:pointer-events-none aria-disabled:opacity-40 dark:border-zinc-800 dark:hover:bg-zinc-800",
  FOCUS_RING,
);

/** One month of days in the view's language and direction, drawn in our own styles. */
export function Calendar({ className, ...rest }: ComponentProps<typeof DayPicker>) {
  const locale = useLocale();
  return (
    <DayPicker
      locale={CALENDAR_LOCALES[locale]}
      dir={direction(locale)}
      className={cn("text-sm", className)}
      classNames={{
        months: "relative",
        month: "flex flex-col gap-3",
        month_caption: "flex h-7 items-center justify-center font-medium",
        nav: "absolute inset-x-0 top-0 flex items-center justify-between",
        button_previous: NAV_BUTTON,
        button_next: NAV_BUTTON,
        chevron: "size-4",
        month_grid: "border-collapse",
        weekdays: "flex",
        weekday: "w-9 text-center text-xs font-normal text-zinc-500 dark:text-zinc-400",
        week: "mt-1 flex",
        day: "relative size-9 p-0 text-center",
        day_button: DAY_BUTTON,
        today: "font-semibold underline underline-offset-4",
        outside: "text-zinc-400 dark:text-zinc-500",
        disabled: "text-zinc-300 dark:text-zinc-600",
        selected:
          "[&>button]:bg-zinc-900 [&>button]:text-white dark:[&>button]:bg-zinc-100 dark:[&>button]:text-zinc-900",
        range_middle:
          "[&>button]:!bg-zinc-100 [&>button]:!text-zinc-900 dark:[&>button]:!bg-zinc-800 dark:[&>button]:!text-zinc-50",
        range_start: "",
        range_end: "",
        hidden: "invisible",
      }}
      components={{
        // The picker already points "previous" the other way from right to left.
        Chevron: ({ orientation }) => {
          const Icon = orientation === "left" ? ChevronLeft : ChevronRight;
          return <Icon className="size-4" aria-hidden />;
        },
      }}
      {...rest}
    />
  );
}
