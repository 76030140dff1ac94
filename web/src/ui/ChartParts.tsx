import { useState, type FocusEvent, type ReactNode } from "react";
import { useLocale } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { tooltipNumber } from "../lib/money";
import { Card, CardContent, CardHeader, CardTitle } from "./Card";
import { cn } from "./cn";

/** One category's row of a chart: what was spent in it. */
export interface ChartRow {
  key: string;
  label: string;
  color: string;
  amount: number;
}

interface TooltipBoxProps {
  heading?: ReactNode;
  label: ReactNode;
  value: number;
  color?: string;
}

/**
 * A chart's tooltip: an optional heading, then a swatch, the label and the plain number, read in
 * the page's direction even inside a chart drawn left to right.
 */
export function TooltipBox({ heading, label, value, color }: TooltipBoxProps) {
  const locale = useLocale();
  return (
    <div
      dir={direction(locale)}
      className="max-w-72 rounded-md border border-zinc-200 bg-white px-3 py-2 text-xs wrap-break-word text-zinc-950 shadow-md dark:border-zinc-800 dark:bg-zinc-900 dark:text-zinc-50"
    >
      {heading && <p className="mb-1 font-medium">{heading}</p>}
      <p className="flex items-center gap-2">
        <span
          aria-hidden
          className="inline-block size-2.5 rounded-sm bg-current"
          style={color ? { backgroundColor: color } : undefined}
        />
        <span className="text-zinc-500 dark:text-zinc-400">{label}</span>
        <span className="ms-auto font-mono tabular-nums">{tooltipNumber(value, locale)}</span>
      </p>
    </div>
  );
}

export function ChartCard({
  title,
  section,
  className,
  children,
}: {
  title: string;
  section: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <Card data-section={section} className={cn("min-w-0", className)}>
      <CardHeader>
        <CardTitle className="text-base">{title}</CardTitle>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

/**
 * Whether a chart's tooltip can show: the pointer or the keyboard focus is inside the chart.
 * Spread the handlers on the chart's box.
 */
export function useTooltipPresence() {
  const [isPointed, setPointed] = useState(false);
  const [isFocused, setFocused] = useState(false);
  const handlers = {
    onPointerEnter: () => setPointed(true),
    onPointerLeave: () => setPointed(false),
    onFocus: () => setFocused(true),
    onBlur: (event: FocusEvent<HTMLElement>) => {
      if (!event.currentTarget.contains(event.relatedTarget)) setFocused(false);
    },
  };
  return [isPointed || isFocused, handlers] as const;
}
