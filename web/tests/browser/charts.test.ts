import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { fixClock } from "../support/clock";
import { collectErrors } from "./chromium";
import { browserSuite, signedInPage } from "./suite";

// Saturday 14 March 2026 at noon in UTC.
const NOON = new Date("2026-03-14T12:00:00Z");

/** Three days and three categories of different sizes, so that order and lengths show. */
const EXPENSES = [
  { amount: 90, item: "Market", date: "2026-03-02", category_id: "groceries" },
  { amount: 30, item: "Taxi", date: "2026-03-08", category_id: "transport" },
  { amount: 10, item: "Coffee", date: "2026-03-14", category_id: "food" },
];

/** Where a page's charts put things, read from their boxes as laid out. */
interface Geometry {
  /** The first day's dot is right of the last day's. */
  firstDayAtRight: boolean;
  /** The money axis is right of the drawn curve. */
  moneyAxisAtRight: boolean;
  /** Every bar's label is right of its bar. */
  labelsAtRight: boolean;
  /** The bars, of different lengths, share their right edge (else their left one). */
  barsFromRight: boolean;
  /** The ring starts at three o'clock (else at nine) and turns upwards. */
  ringStartsAtRight: boolean;
  ringTurnsUp: boolean;
  /** The bar's amount as written, when the chart writes it. */
  firstAmount: string | null;
  /** Every day label of the daily chart lies whole inside the chart's box. */
  dayLabelsInside: boolean;
}

function geometry(page: Page, chart: { trend: string; bars: string; ring: string }): Promise<Geometry> {
  return page.evaluate(({ trend, bars, ring }) => {
    const box = (element: Element | null | undefined) => {
      if (!element) throw new Error("a chart part is missing");
      return element.getBoundingClientRect();
    };
    const middle = (rect: DOMRect) => rect.left + rect.width / 2;
    const dots = [...document.querySelectorAll(`${trend} [data-dots] circle`)];
    const curve = box(document.querySelector(`${trend} [data-curve]`));
    const axis = box(document.querySelector(`${trend} [data-money-axis]`));
    const rows = [...document.querySelectorAll(`${bars} [data-bar]`)].map((row) => ({
      label: box(row.querySelector("[data-bar-label]")),
      shape: box(row.querySelector("[data-bar-shape]")),
    }));
    const surface = box(document.querySelector(`${trend} [data-trend-surface]`));
    const dayLabels = [...document.querySelectorAll(`${trend} [data-time-axis] text`)].map(box);
    const edges = (side: "left" | "right") => new Set(rows.map(({ shape }) => Math.round(shape[side])));
    // The outline of the first slice starts on the ring's outer edge, where the ring starts.
    const firstSlice = document.querySelector<SVGPathElement>(`${ring} [data-slice-shape]`);
    if (!firstSlice) throw new Error("the ring is missing");
    const [start, next] = [0, 8].map((length) => firstSlice.getPointAtLength(length));
    return {
      firstDayAtRight: middle(box(dots[0])) > middle(box(dots.at(-1))),
      moneyAxisAtRight: middle(axis) > middle(curve),
      labelsAtRight: rows.every(({ label, shape }) => label.left >= shape.right - 1),
      barsFromRight: edges("right").size === 1 && edges("left").size === rows.length,
      ringStartsAtRight: start!.x > 0,
      ringTurnsUp: next!.y < start!.y,
      firstAmount: document.querySelector(`${bars} [data-bar-shape] span`)?.textContent ?? null,
      dayLabelsInside:
        dayLabels.length > 0 &&
        dayLabels.every((label) => label.left >= surface.left - 0.5 && label.right <= surface.right + 0.5),
    };
  }, chart);
}

/**
 * The days' totals the daily chart's tooltip shows from the keyboard: on focus, then after each
 * key, as the tooltip's last figure.
 */
async function keyedTotals(page: Page, trend: string, keys: readonly string[]): Promise<string[]> {
  const figure = () => page.locator(`${trend} [data-tooltip] .font-mono`).innerText();
  await page.locator(`${trend} [data-trend-surface]`).focus();
  const totals = [await figure()];
  for (const key of keys) {
    await page.keyboard.press(key);
    totals.push(await figure());
  }
  return totals;
}

/** The direction the tooltip of the chart's first bar reads in, once the bar is focused. */
async function barTooltipDirection(page: Page, bars: string): Promise<string | null> {
  await page.locator(`${bars} [data-bar]`).first().focus();
  return page.locator(`${bars} [data-bar] [dir]`).getAttribute("dir");
}

describe("Charts", () => {
  const suite = browserSuite();

  it.each([
    { locale: "en", mirrored: false, amount: "$90" },
    // Numbers are written as the locale writes them, whatever the direction, in Latin digits, the
    // Latin symbol isolated so that it keeps its own order.
    { locale: "ar", mirrored: true, amount: "\u200f90\u00a0\u2068US$\u2069" },
  ])("run the way the page reads in $locale, on Home and on Stats", async ({ locale, mirrored, amount }) => {
    const { db, userId, context, page } = await signedInPage(suite, `charts-${locale}`, { timezoneId: "UTC" });
    const { error } = await db
      .from("expenses")
      .insert(EXPENSES.map((row) => ({ ...row, currency: "USD", amount_usd: row.amount, user_id: userId })) as never);
    if (error) throw new Error(error.message);
    await fixClock(context, NOON);
    const errors = collectErrors(page);
    const side = {
      firstDayAtRight: mirrored,
      moneyAxisAtRight: mirrored,
      labelsAtRight: mirrored,
      barsFromRight: mirrored,
      ringStartsAtRight: !mirrored,
      ringTurnsUp: true,
      dayLabelsInside: true,
    };

    await page.goto(`${suite.site}/${locale}/account/`);
    const home = {
      trend: "[data-section=daily-spending]",
      bars: "[data-section=spending-by-category]",
      ring: "[data-section=monthly-spending]",
    };
    await page.locator(`${home.bars} [data-bar]`).nth(2).waitFor();
    await page.locator(`${home.trend} [data-dots] circle`).nth(2).waitFor();
    expect(await geometry(page, home)).toEqual({ ...side, firstAmount: amount });
    const legend = await page
      .locator(`${home.ring} [data-legend] li`)
      .evaluateAll((items) => items.map((item) => item.getBoundingClientRect().left));
    expect(legend[0]! > legend.at(-1)!).toBe(mirrored);
    expect(await barTooltipDirection(page, home.bars)).toBe(mirrored ? "rtl" : "ltr");
    // The arrows move along the screen: towards the older days on the side the page starts from.
    const [older, newer] = mirrored ? ["ArrowRight", "ArrowLeft"] : ["ArrowLeft", "ArrowRight"];
    expect(await keyedTotals(page, home.trend, [older, older, older, newer, "End", "Home"])).toEqual([
      "10",
      "30",
      "90",
      "90",
      "30",
      "10",
      "90",
    ]);
    await page.locator(`${home.trend} [data-trend-surface]`).blur();
    await page.locator(`${home.trend} [data-tooltip]`).waitFor({ state: "detached" });

    await page.goto(`${suite.site}/${locale}/account/dashboard/`);
    const stats = { trend: "[data-chart=trend]", bars: "[data-section=bars]", ring: "[data-section=share]" };
    await page.locator(`${stats.bars} [data-bar]`).nth(2).waitFor();
    await page.locator(`${stats.trend} [data-dots] circle`).nth(2).waitFor();
    expect(await geometry(page, stats)).toEqual({ ...side, firstAmount: null });
    expect(await barTooltipDirection(page, stats.bars)).toBe(mirrored ? "rtl" : "ltr");
    expect(errors).toEqual([]);
    await context.close();
  });
});
