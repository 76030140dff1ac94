import { memo, useId, useMemo, useState, type CSSProperties, type KeyboardEvent, type PointerEvent } from "react";
import { useLocale } from "../i18n/I18nProvider";
import { direction } from "../i18n/locales";
import { formatMoney, tooltipNumber } from "../lib/money";
import { TooltipBox, useTooltipPresence } from "./ChartParts";
import { MeasuredChart } from "./MeasuredChart";
import { keptInside, monotonePath, moneyTicks, nearestIndex, shownLabels } from "./trendGeometry";

export interface DailyPoint {
  /** The day as the axis and the tooltip write it. */
  label: string;
  /** The day's sum, rounded to cents. */
  total: number;
}

interface DailyTrendChartProps {
  points: readonly DailyPoint[];
  currency: string;
  /** The series' name in the tooltip. */
  seriesName: string;
  /** Which day labels the axis writes: every (n + 1)th, or as many as fit without touching. */
  labelInterval: number | "preserveStartEnd";
}

const TOP = 8;
/** The side away from the money axis, and the money axis' own outer margin. */
const FAR_SIDE = 12;
const NEAR_SIDE = 4;
const MONEY_AXIS = 84;
const TIME_AXIS = 30;
const LABEL_GAP = 16;
const FONT_SIZE = 12;
/** Between the money axis' labels and the plot, and the time axis' labels and the plot. */
const TICK_OFFSET = 8;

let measuring: CanvasRenderingContext2D | null | undefined;

/** A label's width at the axis' font, read without laying out the page. */
function textWidth(text: string): number {
  if (measuring === undefined) {
    measuring = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
    if (measuring) measuring.font = `${FONT_SIZE}px ${getComputedStyle(document.body).fontFamily}`;
  }
  return measuring ? measuring.measureText(text).width : text.length * FONT_SIZE * 0.6;
}

interface Active {
  index: number;
  /** Where the tooltip is anchored, in pixels from the chart's top left corner. */
  x: number;
  y: number;
}

/** The tooltip beside its anchor, towards the chart's wider side both ways, so it stays inside. */
function tooltipPlace({ x, y }: Active, width: number, height: number): CSSProperties {
  const towardsLeft = x > width / 2;
  const above = y > height / 2;
  return {
    left: x + (towardsLeft ? -10 : 10),
    top: y + (above ? -10 : 10),
    transform: `translate(${towardsLeft ? "-100%" : "0"}, ${above ? "-100%" : "0"})`,
  };
}

function TrendDrawing({
  width = 0,
  height = 0,
  points,
  currency,
  seriesName,
  labelInterval,
  isMirrored,
}: DailyTrendChartProps & { width?: number; height?: number; isMirrored: boolean }) {
  const locale = useLocale();
  const fillId = useId();
  const [active, setActive] = useState<Active | null>(null);

  const layout = useMemo(() => {
    const left = isMirrored ? FAR_SIDE : NEAR_SIDE + MONEY_AXIS;
    const right = width - (isMirrored ? NEAR_SIDE + MONEY_AXIS : FAR_SIDE);
    const bottom = height - TIME_AXIS;
    const ticks = moneyTicks(points.reduce((most, point) => Math.max(most, point.total), 0));
    const top = ticks.at(-1)! || 1;
    const yOf = (value: number) => bottom - ((bottom - TOP) * value) / top;
    const span = right - left;
    // Time runs the way the page reads: the first day at the start of the line.
    const xOf = (i: number) => {
      const along = points.length === 1 ? span / 2 : (span * i) / (points.length - 1);
      return isMirrored ? right - along : left + along;
    };
    const dots = points.map((point, i) => ({ x: xOf(i), y: yOf(point.total) }));
    const widths = points.map((point) => textWidth(point.label));
    const xs = dots.map((dot) => dot.x);
    const labelled = shownLabels(xs, widths, labelInterval, LABEL_GAP);
    // The curve is drawn left to right whichever way time runs.
    const curve = monotonePath(isMirrored ? [...dots].reverse() : dots);
    const area = dots.length > 1 ? `${curve}L${Math.max(...xs)},${bottom}L${Math.min(...xs)},${bottom}Z` : "";
    return { left, right, bottom, ticks, yOf, dots, widths, xs, labelled, curve, area };
  }, [width, height, points, labelInterval, isMirrored]);

  const [isTooltipShown, tooltipHandlers] = useTooltipPresence();
  const shown = isTooltipShown && active && points[active.index] ? active : null;
  const point = shown ? points[shown.index]! : null;
  const dot = shown ? layout.dots[shown.index]! : null;

  const pointAt = (event: PointerEvent<SVGSVGElement>) => {
    const corner = event.currentTarget.getBoundingClientRect();
    const x = event.clientX - corner.left;
    setActive({ index: nearestIndex(layout.xs, x), x, y: event.clientY - corner.top });
  };
  const focusOn = (index: number) => {
    const at = layout.dots[index];
    if (at) setActive({ index, x: at.x, y: at.y });
  };
  const onKeyDown = (event: KeyboardEvent<SVGSVGElement>) => {
    const last = points.length - 1;
    const current = active?.index ?? 0;
    // The arrows move along the screen: towards the start of time on the page's reading side.
    const forward = isMirrored ? "ArrowLeft" : "ArrowRight";
    const back = isMirrored ? "ArrowRight" : "ArrowLeft";
    const next =
      event.key === forward
        ? Math.min(last, current + 1)
        : event.key === back
          ? Math.max(0, current - 1)
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? last
              : null;
    if (next === null) return;
    event.preventDefault();
    focusOn(next);
  };
  const moneyX = isMirrored ? layout.right + TICK_OFFSET : layout.left - TICK_OFFSET;

  return (
    <div className="relative size-full" {...tooltipHandlers}>
      <svg
        width={width}
        height={height}
        className="block overflow-visible outline-none focus-visible:rounded-sm focus-visible:ring-2 focus-visible:ring-zinc-400"
        role="group"
        aria-label={seriesName}
        // Focusable so that keyboard users reach each day's total with the arrows.
        tabIndex={0}
        onPointerMove={pointAt}
        onPointerDown={pointAt}
        onPointerLeave={() => setActive(null)}
        onFocus={() => active || focusOn(points.length - 1)}
        onKeyDown={onKeyDown}
        data-trend-surface
      >
        <defs>
          <linearGradient id={fillId} x1="0" y1="0" x2="0" y2="1">
            <stop offset="5%" stopColor="currentColor" stopOpacity={0.3} />
            <stop offset="95%" stopColor="currentColor" stopOpacity={0} />
          </linearGradient>
        </defs>
        <g stroke="#ccc" strokeOpacity={0.15} aria-hidden>
          {layout.ticks.map((tick) => (
            <line key={tick} x1={layout.left} x2={layout.right} y1={layout.yOf(tick)} y2={layout.yOf(tick)} />
          ))}
        </g>
        <g fontSize={FONT_SIZE} fill="currentColor" aria-hidden data-money-axis>
          {layout.ticks.map((tick) => (
            <text key={tick} x={moneyX} y={layout.yOf(tick)} dy="0.355em" textAnchor={isMirrored ? "start" : "end"}>
              {formatMoney(tick, currency, locale, 0)}
            </text>
          ))}
        </g>
        <g fontSize={FONT_SIZE} fill="currentColor" textAnchor="middle" aria-hidden data-time-axis>
          {points.map(
            (p, i) =>
              layout.labelled[i] && (
                <text
                  key={i}
                  x={keptInside(layout.xs[i]!, layout.widths[i]!, width)}
                  y={layout.bottom + TICK_OFFSET}
                  dy="0.71em"
                >
                  {p.label}
                </text>
              ),
          )}
        </g>
        {layout.area && <path d={layout.area} fill={`url(#${fillId})`} stroke="none" aria-hidden />}
        <path d={layout.curve} fill="none" stroke="currentColor" strokeWidth={2} aria-hidden data-curve />
        {dot && (
          <line
            x1={dot.x}
            x2={dot.x}
            y1={TOP}
            y2={layout.bottom}
            stroke="#ccc"
            strokeWidth={1}
            aria-hidden
            data-cursor
          />
        )}
        <g fill="currentColor" stroke="currentColor" strokeWidth={2} aria-hidden data-dots>
          {layout.dots.map((d, i) => (
            <circle key={i} cx={d.x} cy={d.y} r={2.5} />
          ))}
        </g>
        {dot && <circle cx={dot.x} cy={dot.y} r={4} fill="currentColor" stroke="#fff" strokeWidth={2} aria-hidden />}
      </svg>
      {shown && point && (
        <div className="pointer-events-none absolute z-10" style={tooltipPlace(shown, width, height)} data-tooltip>
          <TooltipBox heading={point.label} label={seriesName} value={point.total} />
        </div>
      )}
      <span className="sr-only" aria-live="polite">
        {point ? `${point.label}, ${seriesName}: ${tooltipNumber(point.total, locale)}` : ""}
      </span>
    </div>
  );
}

/**
 * Spending per day as a filled curve with a dot on each day, in the text colour of its box. Time
 * runs the way the page reads, with the money axis at the line's start; the first and last day
 * labels stay inside the box. The pointer or the arrow keys show a day's total.
 */
export const DailyTrendChart = memo(function DailyTrendChart(props: DailyTrendChartProps) {
  const isMirrored = direction(useLocale()) === "rtl";
  return (
    <div className="h-64 text-zinc-900 dark:text-zinc-100" dir="ltr" data-chart="trend">
      <MeasuredChart>
        <TrendDrawing {...props} isMirrored={isMirrored} />
      </MeasuredChart>
    </div>
  );
});
