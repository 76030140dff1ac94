// A keystroke in Home's search with 100,000 expenses loaded, to the first paint that shows its
// result, inside the real host and in Chromium side by side. The query grows one letter at a time
// and is then cleared, as a user types and erases; each figure is checked against the settled
// result of its query (./shown.mjs reads the same figures as the preset bench).
import { createRequire } from "node:module";
import path from "node:path";

import * as account from "../../host/tests/desktop/support/account.mjs";
import { Desktop, until } from "../../host/tests/desktop/support/harness.mjs";
import { startSiteServer } from "../../web/scripts/serve-site.mjs";
import { startBackend } from "../support/backend.mjs";
import { HOME_SHOWN, quartiles, record, reportStale, settled } from "./shown.mjs";

const HEAVY = 100_000;
const ROUNDS = 5;
// Demo items include "Taxi to work" and "Train ticket"; the last step empties the field.
const QUERIES = ["t", "ta", "tax", "taxi", ""];

/** Types `text` into the search as one keystroke would and resolves at the first paint showing `expected`. */
const KEYSTROKE = `async (text, expected) => {
  const input = document.querySelector("[data-search=expenses]");
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const shown = ${HOME_SHOWN};
  const start = performance.now();
  setValue.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
  return new Promise((resolve) => {
    const frame = () =>
      requestAnimationFrame(() => {
        const figures = shown();
        const ms = performance.now() - start;
        if (figures === expected || ms > 5000) setTimeout(() => resolve({ ms, shown: figures }), 0);
        else frame();
      });
    frame();
  });
}`;
const TYPE = `(text) => {
  const input = document.querySelector("[data-search=expenses]");
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}`;

async function measureIn(engine, { execute, executeAsync }) {
  // One untimed pass first: the first search folds the texts of the shown days, and a result
  // that takes longer than `settled` looks would be taken for the previous query's.
  for (const query of QUERIES) {
    await execute(`(${TYPE})(arguments[0])`, query);
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  const expected = {};
  for (const query of QUERIES) {
    await execute(`(${TYPE})(arguments[0])`, query);
    expected[query] = await settled(() => execute(`return (${HOME_SHOWN})();`));
  }
  const figure = { times: [], stale: [] };
  for (let round = 0; round < ROUNDS; round++)
    for (const query of QUERIES) {
      const measured = await executeAsync(
        `const done = arguments[arguments.length - 1];
         (${KEYSTROKE})(arguments[0], arguments[1]).then(done);`,
        query,
        expected[query],
      );
      record(figure, `Home search, ${engine}, round ${round + 1}`, JSON.stringify(query), measured, expected[query]);
    }
  return [`search keystroke to its result's paint, ${HEAVY.toLocaleString("en")} loaded, ${engine}`, figure];
}

const figures = [];
let backend;
let desktop;
let session;
let browser;
let server;
try {
  backend = startBackend("search-paint");
  backend.backendctl("seed-demo", "--expenses", String(HEAVY));

  // The host first: its sign-in takes the newest link mailed to the account, which must be its
  // own and not one a browser has already used.
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
  await account.signIn(desktop, session, "demo@example.com");
  await until("Home's table", () => session.execute("return !!document.querySelector('[data-section=recent-expenses] tbody tr')"), {
    timeout: 180_000,
  });
  figures.push(
    await measureIn("host", {
      execute: (source, ...args) => session.execute(source, ...args),
      executeAsync: (source, ...args) => session.executeAsync(source, ...args),
    }),
  );
  await session.close?.();
  session = undefined;
  await desktop.stop();
  desktop = undefined;

  // Then Chromium, on the same site build and backend.
  const web = path.resolve(import.meta.dirname, "../../web");
  const { chromium } = createRequire(path.join(web, "package.json"))("playwright-core");
  const settings = account.settings;
  server = await startSiteServer(path.join(web, "dist/site"));
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_BIN ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(`${server.url}/en/sign-in/`, { waitUntil: "networkidle" });
  await page.locator('input[type="email"]').fill("demo@example.com");
  await page.locator('form button[type="submit"]').click();
  await page.waitForFunction(() => !document.querySelector('input[type="email"]'));
  const mails = await (await fetch(`${settings.backendUrl}/mailbox.json`)).json();
  const link = mails.filter((m) => m.to === "demo@example.com").at(-1).link;
  const answer = await fetch(link, { redirect: "manual" });
  const code = new URL(answer.headers.get("location")).searchParams.get("code");
  await page.goto(`${server.url}/en/sign-in/?code=${code}`);
  await page.waitForURL(`${server.url}/en/account`);
  await page.locator("[data-section=recent-expenses] tbody tr").first().waitFor({ timeout: 180_000 });
  const asScript = (source, args) => page.evaluate(`(function () { ${source} }).apply(null, ${JSON.stringify(args)})`);
  figures.unshift(
    await measureIn("Chromium", {
      execute: (source, ...args) => asScript(source, args),
      executeAsync: (source, ...args) =>
        page.evaluate(
          `new Promise((resolve) => (function () { ${source} }).apply(null, ${JSON.stringify(args)}.concat([resolve])))`,
        ),
    }),
  );
  await browser.close();
  browser = undefined;
} finally {
  await browser?.close();
  await server?.close();
  await session?.close?.();
  await desktop?.stop();
  backend?.stop();
}

console.log(`${"figure (ms; goal: host median 100)".padEnd(70)}${["median", "q1", "q3", "best"].map((h) => h.padStart(9)).join("")}`);
for (const [name, { times }] of figures) {
  const { median, q1, q3, best } = quartiles(times);
  console.log(`${name.padEnd(70)}${[median, q1, q3, best].map((ms) => ms.toFixed(1).padStart(9)).join("")}`);
}
const [chromiumFigure, hostFigure] = figures.map(([, f]) => quartiles(f.times).median);
if (chromiumFigure && hostFigure) console.log(`host / Chromium (median): ${(hostFigure / chromiumFigure).toFixed(2)}`);
reportStale(figures.map(([, figure]) => figure));
