import { CalendarDays, ChevronRight } from "lucide-react";
import { useState } from "react";
import type { DateRange as DayPair } from "react-day-picker";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { monthDayYear, presetRange, PRESETS, rangeOfDays, type DateRange, type Preset } from "../../lib/dates";
import { Button } from "../../ui/Button";
import { Calendar } from "../../ui/Calendar";
import { cn } from "../../ui/cn";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/Popover";
import { NARROW_QUERY, useMediaQuery } from "../../ui/useMediaQuery";

export interface RangeChoice {
  range: DateRange;
  /** The preset it came from; null for days chosen in the calendar. */
  preset: Preset | null;
}

interface RangePickerProps {
  choice: RangeChoice;
  onChoice: (choice: RangeChoice) => void;
  /** Now on the user's clock; days after its day cannot be chosen. */
  now: Date;
}

/** The presets and a one-month calendar; on narrow windows the calendar replaces the list. */
export function RangePicker({ choice, onChoice, now }: RangePickerProps) {
  const t = useTranslations("account.dateFilter");
  const locale = useLocale();
  const isNarrow = useMediaQuery(NARROW_QUERY);
  const [isOpen, setOpen] = useState(false);
  const [isCalendarShown, setCalendarShown] = useState(false);
  // Days picked so far: after one click only the first, after the second the pair.
  const [picked, setPicked] = useState<DayPair | undefined>(undefined);

  const open = (isNext: boolean) => {
    setOpen(isNext);
    if (isNext) setPicked({ from: choice.range.start, to: choice.range.end });
    else setCalendarShown(false);
  };

  const pickDays = (pair: DayPair | undefined) => {
    setPicked(pair);
    if (!pair?.from) return;
    const last = pair.to ?? pair.from;
    const [first, end] = pair.from <= last ? [pair.from, last] : [last, pair.from];
    onChoice({ range: rangeOfDays(first, end), preset: null });
  };

  const presets = (
    <ul className="flex min-w-40 flex-col gap-0.5" data-presets>
      {PRESETS.map((preset) => (
        <li key={preset}>
          <button
            type="button"
            aria-pressed={choice.preset === preset}
            className={cn(
              "w-full rounded-md px-3 py-1.5 text-start text-sm hover:bg-zinc-100 focus-visible:bg-zinc-100 focus-visible:outline-none dark:hover:bg-zinc-800 dark:focus-visible:bg-zinc-800",
              choice.preset === preset && "bg-zinc-100 font-medium dark:bg-zinc-800",
            )}
            onClick={() => {
              onChoice({ range: presetRange(preset, now), preset });
              open(false);
            }}
          >
            {t(preset)}
          </button>
        </li>
      ))}
      {isNarrow && (
        <li>
          <button
            type="button"
            className="flex w-full items-center justify-between rounded-md px-3 py-1.5 text-start text-sm hover:bg-zinc-100 focus-visible:bg-zinc-100 focus-visible:outline-none dark:hover:bg-zinc-800 dark:focus-visible:bg-zinc-800"
            onClick={() => setCalendarShown(true)}
          >
            {t("custom")}
            <ChevronRight aria-hidden className="size-4 rtl:rotate-180" />
          </button>
        </li>
      )}
    </ul>
  );

  const calendar = (
    <Calendar
      mode="range"
      required
      resetOnSelect
      selected={picked}
      onSelect={pickDays}
      defaultMonth={choice.range.end}
      endMonth={now}
      disabled={{ after: now }}
    />
  );

  return (
    <Popover open={isOpen} onOpenChange={open}>
      <PopoverTrigger asChild>
        <Button variant="outline" data-range-picker>
          <CalendarDays aria-hidden />
          {isNarrow ? (
            t("custom")
          ) : (
            // Each day keeps its own order of words and digits; the page's direction orders the two.
            <span className="tabular-nums">
              <bdi>{monthDayYear(choice.range.start, locale)}</bdi> -{" "}
              <bdi>{monthDayYear(choice.range.end, locale)}</bdi>
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-auto" data-range-popover>
        {isNarrow ? (
          isCalendarShown ? (
            calendar
          ) : (
            presets
          )
        ) : (
          <div className="flex gap-3">
            {presets}
            <div className="border-s border-zinc-200 ps-3 dark:border-zinc-800">{calendar}</div>
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}
