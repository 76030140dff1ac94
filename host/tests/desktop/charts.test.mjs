// Home's and Stats' charts inside the real host run the way the page reads: in Arabic the first
// day is drawn at the right with the money axis beside it, the bars grow from the right with
// their labels there, and the ring starts at nine o'clock; in English all of it the other way.
import assert from "node:assert/strict";
import { test } from "node:test";

import * as account from "./support/account.mjs";
import { until, useDesktop } from "./support/harness.mjs";

// Noon on 14 March 2026 in UTC, the zone the host runs in here.
const NOON = Date.parse("2026-03-14T12:00:00Z");

const ctx = useDesktop();

/** Which side things are on in the charts of the page, read from their laid-out boxes. */
const SIDES = `
  const [trend, bars, ring] = arguments;
  const middle = (element) => {
    const rect = element.getBoundingClientRect();
    return rect.left + rect.width / 2;
  };
  const dots = [...document.querySelectorAll(trend + " [data-dots] circle")];
  const rows = [...document.querySelectorAll(bars + " [data-bar]")].map((row) => ({
    label: row.querySelector("[data-bar-label]").getBoundingClientRect(),
    shape: row.querySelector("[data-bar-shape]").getBoundingClientRect(),
  }));
  if (dots.length < 3 || rows.length < 3 || !document.querySelector(ring + " [data-slice-shape]")) return null;
  // The outline of the first slice starts on the ring's outer edge, where the ring starts.
  const [start, next] = [0, 8].map((length) => document.querySelector(ring + " [data-slice-shape]").getPointAtLength(length));
  const edges = (side) => new Set(rows.map(({ shape }) => Math.round(shape[side]))).size;
  return {
    firstDayAtRight: middle(dots[0]) > middle(dots.at(-1)),
    moneyAxisAtRight: middle(document.querySelector(trend + " [data-money-axis]")) >
      middle(document.querySelector(trend + " [data-curve]")),
    labelsAtRight: rows.every(({ label, shape }) => label.left >= shape.right - 1),
    barsFromRight: edges("right") === 1 && edges("left") === rows.length,
    ringStartsAtRight: start.x > 0,
    ringTurnsUp: next.y < start.y,
  };`;

const HOME = [
  "[data-section=daily-spending]",
  "[data-section=spending-by-category]",
  "[data-section=monthly-spending]",
];
const STATS = [
  "[data-chart=trend]",
  "[data-section=bars]",
  "[data-section=share]",
];

/** Follows the navigation link to `path` under the locale, keeping the page and its fixed clock. */
const follow = (locale, path) =>
  until(`the link to ${path}`, () =>
    ctx.session.execute(
      `const link = [...document.querySelectorAll("a[href]")].find(
         (a) => new URL(a.href).pathname.replace(/\\/$/, "") === arguments[0]);
       link?.click();
       return !!link;`,
      `/${locale}${path}`,
    ),
  );

test("the charts of Home and Stats run left to right in English and right to left in Arabic", async () => {
  await account.signIn(
    ctx.desktop,
    ctx.session,
    account.uniqueEmail("desktop-charts"),
  );
  await account.addExpenses(
    ctx.session,
    [
      {
        amount: 90,
        item: "Market",
        date: "2026-03-02",
        category_id: "groceries",
      },
      {
        amount: 30,
        item: "Taxi",
        date: "2026-03-08",
        category_id: "transport",
      },
      { amount: 10, item: "Coffee", date: "2026-03-14", category_id: "food" },
    ].map((row) => ({ ...row, currency: "USD", amount_usd: row.amount })),
  );
  for (const [locale, mirrored] of [
    ["ar", true],
    ["en", false],
  ]) {
    await ctx.session.navigate(`app://main/${locale}/account/dashboard/`);
    await until("the navigation", () =>
      account.hydrated(ctx.session, "a[href]"),
    );
    await account.fixClock(ctx.session, NOON);
    const expected = {
      firstDayAtRight: mirrored,
      moneyAxisAtRight: mirrored,
      labelsAtRight: mirrored,
      barsFromRight: mirrored,
      ringStartsAtRight: !mirrored,
      ringTurnsUp: true,
    };
    for (const [path, charts] of [
      ["/account", HOME],
      ["/account/dashboard", STATS],
    ]) {
      await follow(locale, path);
      const sides = await until(`the charts at ${locale}${path}`, () =>
        ctx.session.execute(SIDES, ...charts),
      );
      assert.deepEqual(sides, expected, `${locale}${path}`);
    }
  }
});
