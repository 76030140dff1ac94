// Home and Stats at scale; see ./run. Prints one table of figures from one run.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { Desktop } from "../../host/tests/desktop/support/harness.mjs";
import { startSiteServer } from "../../web/scripts/serve-site.mjs";
import { startBackend } from "../support/backend.mjs";
import {
  CHOOSE_PRESET,
  CHOOSE_RANGE,
  HOME_PRESETS,
  HOME_SHOWN,
  quartiles,
  record,
  reportStale,
  settled,
  STATS_RANGES,
  STATS_SHOWN,
  toPaint,
} from "./shown.mjs";

const repo = path.resolve(import.meta.dirname, "../..");
const web = path.join(repo, "web");
const fromWeb = createRequire(path.join(web, "package.json"));
const { chromium } = fromWeb("playwright-core");
const { build } = await import(fromWeb.resolve("rolldown"));

const HEAVY = 100_000;
const HOME_GOAL_KB = 150;
const OPEN_GOAL_MS = 1000;
const backendUrl = JSON.parse(
  readFileSync(path.join(repo, "config/build-settings.json"), "utf8"),
).backendUrl;

class SkipHome extends Error {}

// --- the summary alone, as one script both engines run ------------------------------------
const bundle = await build({
  input: path.join(import.meta.dirname, "derive-entry.ts"),
  output: { format: "iife", name: "HomeBench", minify: true },
  write: false,
  logLevel: "silent",
});
const script = bundle.output[0].code;
const summaryJob = `${script}; return [
  HomeBench.measure(10000, 15),
  HomeBench.measure(${HEAVY}, 9),
  HomeBench.measureAfterLoad(${HEAVY}, 5),
  HomeBench.measureStats(${HEAVY}, 9),
  HomeBench.measureCsv(${HEAVY}, 9),
];`;

/** The figures of one engine, in the order of the job above. */
function engineFigures(engine, [small, heavy, afterLoad, stats, csv]) {
  return [
    [`summary of 10,000 expenses, ${engine}`, small],
    [`summary of 100,000 expenses, ${engine}`, heavy],
    [`first summary of 100,000 just loaded, ${engine}`, afterLoad],
    [`Stats figures of 100,000 expenses, ${engine}`, stats],
    [`CSV of 100,000 expenses, ${engine}`, csv],
  ];
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_BIN ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});
const figures = [];

{
  const page = await browser.newPage();
  figures.push(
    ...engineFigures(
      "Chromium",
      await page.evaluate((job) => new Function(job)(), summaryJob),
    ),
  );
  await page.close();
}

{
  const desktop = await Desktop.start();
  try {
    const session = await desktop.session();
    await session.waitForPage();
    figures.push(
      ...engineFigures("host engine", await session.execute(summaryJob)),
    );
    await session.close();
  } finally {
    await desktop.stop();
  }
}

// --- the real Home with the heavy demo account (on the dev ports) ----------------------------
const isSummaryOnly = process.argv.includes("--summary-only");
// QUIBRA_BENCH_SITE measures another build of the site in place of this one;
// QUIBRA_BENCH_REFERENCE_SITE measures a reference build (say, main's) beside it, on the same data.
const sites = [["this build", process.env.QUIBRA_BENCH_SITE ?? path.join(web, "dist/site")]];
if (process.env.QUIBRA_BENCH_REFERENCE_SITE)
  sites.push(["reference", process.env.QUIBRA_BENCH_REFERENCE_SITE]);
const OPENINGS = 5;
const weights = [];
let backend;
const servers = [];

/** Signs the demo account in on a site of its own origin; the page and its script counter. */
async function signedIn(name, dir) {
  const server = await startSiteServer(dir);
  servers.push(server);
  const context = await browser.newContext({
    viewport: { width: 1280, height: 900 },
  });
  const page = await context.newPage();
  const scripts = [];
  page.on("response", (r) => {
    if (r.request().resourceType() === "script")
      scripts.push(r.body().catch(() => Buffer.alloc(0)));
  });
  const brotliKb = async () => {
    const bodies = await Promise.all(scripts.splice(0));
    const size = bodies.reduce(
      (n, b) =>
        n +
        brotliCompressSync(b, {
          params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
        }).length,
      0,
    );
    return size / 1024;
  };
  await page.goto(`${server.url}/en/sign-in/`, { waitUntil: "networkidle" });
  weights.push([`JavaScript of the sign-in page (Brotli KB), ${name}`, await brotliKb()]);
  await page.locator('input[type="email"]').fill("demo@example.com");
  await page.locator('form button[type="submit"]').click();
  await page.waitForFunction(
    () => !document.querySelector('input[type="email"]'),
  );
  const mails = await (await fetch(`${backendUrl}/mailbox.json`)).json();
  const link = mails.filter((m) => m.to === "demo@example.com").at(-1).link;
  const answer = await fetch(link, { redirect: "manual" });
  const code = new URL(answer.headers.get("location")).searchParams.get("code");
  await page.goto(`${server.url}/en/sign-in/?code=${code}`);
  await page.waitForURL(`${server.url}/en/account`);
  await page
    .locator("[data-section=recent-expenses] tbody tr")
    .first()
    .waitFor({ timeout: 120_000 });
  await page.waitForLoadState("networkidle");
  scripts.length = 0;
  return { name, server, context, page, brotliKb };
}

/**
 * Home opened afresh, from the navigation's start to the first frame that shows a row of its
 * table, read in the page itself so that no idle wait of the driver counts.
 */
async function openHome({ server, page }) {
  await page.goto(`${server.url}/en/account/`, { waitUntil: "commit" });
  const handle = await page.waitForFunction(
    () =>
      document.querySelector("[data-section=recent-expenses] tbody tr") &&
      performance.now(),
    undefined,
    { polling: "raf", timeout: 120_000 },
  );
  const ms = await handle.jsonValue();
  await page.waitForLoadState("networkidle");
  return ms;
}

try {
  if (isSummaryOnly) throw new SkipHome();
  backend = startBackend("home-bench");
  backend.backendctl("seed-demo", "--expenses", String(HEAVY));
  const signed = [];
  for (const [name, dir] of sites) signed.push(await signedIn(name, dir));

  // The sites take turns, so that a busy moment of the machine weighs on both alike.
  const openings = new Map(signed.map((site) => [site.name, []]));
  for (let round = 0; round < OPENINGS; round++)
    for (const site of signed) {
      openings.get(site.name).push(await openHome(site));
      if (round === 0)
        weights.push([`JavaScript of Home, signed in (Brotli KB), ${site.name}`, await site.brotliKb()]);
    }
  for (const site of signed)
    figures.push([
      `Home opened to its table, ${HEAVY.toLocaleString("en")}, ${site.name}`,
      quartiles(openings.get(site.name)),
    ]);

  for (const { name, server, context, page } of signed) {
    // Each preset's figures once settled, then the timed changes, each checked against them.
    const measure = (action, shown, argument) =>
      page.evaluate(`(${toPaint(action, shown)})(${JSON.stringify(argument)})`);
    const read = (shown) => () => page.evaluate(`(${shown})()`);
    const homeShown = {};
    for (const preset of HOME_PRESETS) {
      await page.evaluate(`(${CHOOSE_PRESET})(${JSON.stringify(preset)})`);
      homeShown[preset] = await settled(read(HOME_SHOWN));
    }
    const switches = { times: [], stale: [] };
    for (let round = 0; round < 8; round++)
      for (const preset of HOME_PRESETS) {
        const measured = await measure(CHOOSE_PRESET, HOME_SHOWN, preset);
        record(switches, "Home", preset, measured, homeShown[preset]);
      }
    figures.push([
      `preset change to paint, ${HEAVY.toLocaleString("en")}, Chromium, ${name}`,
      { ...quartiles(switches.times), stale: switches.stale },
    ]);

    // Stats: a preset chosen in the range picker, to the next paint.
    await page.goto(`${server.url}/en/account/dashboard/`, {
      waitUntil: "networkidle",
    });
    await page
      .locator("[data-view=stats] [data-recent]")
      .waitFor({ timeout: 120_000 });
    const pickRange = async (action) => {
      await page.locator("[data-range-picker]").click();
      await page.locator("[data-presets]").waitFor();
      const measured = await action();
      await page.locator("[data-presets]").waitFor({ state: "detached" });
      return measured;
    };
    const statsShown = {};
    for (const range of STATS_RANGES) {
      await pickRange(() =>
        page.evaluate(`(${CHOOSE_RANGE})(${JSON.stringify(range)})`),
      );
      statsShown[range] = await settled(read(STATS_SHOWN));
    }
    const ranges = { times: [], stale: [] };
    for (let round = 0; round < 8; round++)
      for (const range of STATS_RANGES) {
        const measured = await pickRange(() =>
          measure(CHOOSE_RANGE, STATS_SHOWN, range),
        );
        record(ranges, "Stats", range, measured, statsShown[range]);
      }
    figures.push([
      `Stats range change to paint, ${HEAVY.toLocaleString("en")}, Chromium, ${name}`,
      { ...quartiles(ranges.times), stale: ranges.stale },
    ]);
    await context.close();
  }
} catch (error) {
  if (!(error instanceof SkipHome)) throw error;
} finally {
  await browser.close();
  for (const server of servers) await server.close();
  backend?.stop();
}

// The changes to paint give their quartiles too; the in-engine figures give a median and a best.
console.log(
  "figure                                                    median ms    q1 ms    q3 ms  best ms  stale paints",
);
const column = (ms) => (ms === undefined ? "" : ms.toFixed(1)).padStart(9);
for (const [name, { median, q1, q3, best, stale }] of figures)
  console.log(
    `${name.padEnd(58)}${[median, q1, q3, best].map(column).join("")}${stale ? String(stale.length).padStart(14) : ""}`,
  );
reportStale(
  figures.map(([, figure]) => figure).filter((figure) => figure.stale),
);
for (const [name, kb] of weights)
  console.log(`${name.padEnd(58)}${kb.toFixed(1).padStart(9)}`);
const weightOf = (what, site) => weights.find(([name]) => name === `${what}, ${site}`)?.[1];
const homeKb = weightOf("JavaScript of Home, signed in (Brotli KB)", "this build");
if (homeKb !== undefined) {
  const signInKb = weightOf("JavaScript of the sign-in page (Brotli KB)", "this build");
  console.log(`Home / sign-in JavaScript: ${(homeKb / signInKb).toFixed(2)}x`);
  console.log(`Home's JavaScript, goal ≤ ${HOME_GOAL_KB} KB: ${homeKb <= HOME_GOAL_KB ? "met" : "MISSED"}`);
}
const medianOf = (prefix, site) => figures.find(([name]) => name.startsWith(prefix) && name.endsWith(`, ${site}`))?.[1].median;
const opened = medianOf("Home opened to its table", "this build");
if (opened !== undefined)
  console.log(`Home opened to its table, goal ≤ ${OPEN_GOAL_MS} ms: ${opened <= OPEN_GOAL_MS ? "met" : "MISSED"}`);
if (sites.length > 1) {
  const ratio = (a, b) => (a !== undefined && b ? `${(a / b).toFixed(2)}x` : "n/a");
  console.log("this build / reference:");
  console.log(`  Home's JavaScript          ${ratio(homeKb, weightOf("JavaScript of Home, signed in (Brotli KB)", "reference"))}`);
  for (const prefix of ["Home opened to its table", "preset change to paint", "Stats range change to paint"])
    console.log(`  ${prefix.padEnd(27)}${ratio(medianOf(prefix, "this build"), medianOf(prefix, "reference"))}`);
}
