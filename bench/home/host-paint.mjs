// Inside the real host (its WebKitGTK, JIT as shipped): with 100,000 expenses loaded, a preset
// change on Home and a range change on Stats, each to the next paint. The same in-page
// measurement as the Chromium figures of home-bench.mjs, so the two engines compare; each paint
// counted must show the new range's figures (./shown.mjs).
import * as account from "../../host/tests/desktop/support/account.mjs";
import { Desktop, until } from "../../host/tests/desktop/support/harness.mjs";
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

const HEAVY = 100_000;
const ROUNDS = 8;

// Runs `action` (a function's source) with `argument` in the page: the time to the next paint
// and what that paint showed.
const measure = (session, action, shown, argument) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (${toPaint(action, shown)})(arguments[0]).then(done);`,
    argument,
  );
const read = (session, shown) => () => session.execute(`return (${shown})();`);

const present = (session, selector) =>
  session.execute("return !!document.querySelector(arguments[0])", selector);

let backend;
let desktop;
let session;
const figures = [];
try {
  backend = startBackend("host-paint");
  backend.backendctl("seed-demo", "--expenses", String(HEAVY));
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
  await account.signIn(desktop, session, "demo@example.com");
  await until(
    "Home's table",
    () => present(session, "[data-section=recent-expenses] tbody tr"),
    {
      timeout: 180_000,
    },
  );

  // Each preset's figures once settled, then the timed changes, each checked against them.
  const homeShown = {};
  for (const name of HOME_PRESETS) {
    await session.execute(`(${CHOOSE_PRESET})(arguments[0])`, name);
    homeShown[name] = await settled(read(session, HOME_SHOWN));
  }
  const switches = { times: [], stale: [] };
  for (let round = 0; round < ROUNDS; round++)
    for (const name of HOME_PRESETS) {
      const measured = await measure(session, CHOOSE_PRESET, HOME_SHOWN, name);
      record(switches, "Home", name, measured, homeShown[name]);
    }
  figures.push([
    `preset change to paint, ${HEAVY.toLocaleString("en")} loaded, host`,
    switches,
  ]);

  await session.execute(
    `document.querySelector('a[href*="/account/dashboard"]').click();`,
  );
  await until(
    "Stats",
    () => present(session, "[data-view=stats] [data-recent]"),
    { timeout: 180_000 },
  );
  const pickRange = async (name, action) => {
    await session.execute(
      `document.querySelector("[data-range-picker]").click();`,
    );
    await until("the presets", () => present(session, "[data-presets]"));
    const measured = await action(name);
    await until(
      "the picker to close",
      async () => !(await present(session, "[data-presets]")),
    );
    return measured;
  };
  const statsShown = {};
  for (const name of STATS_RANGES) {
    await pickRange(name, () =>
      session.execute(`(${CHOOSE_RANGE})(arguments[0])`, name),
    );
    statsShown[name] = await settled(read(session, STATS_SHOWN));
  }
  const ranges = { times: [], stale: [] };
  for (let round = 0; round < ROUNDS; round++)
    for (const name of STATS_RANGES) {
      const measured = await pickRange(name, () =>
        measure(session, CHOOSE_RANGE, STATS_SHOWN, name),
      );
      record(ranges, "Stats", name, measured, statsShown[name]);
    }
  figures.push([
    `Stats range change to paint, ${HEAVY.toLocaleString("en")} loaded, host`,
    ranges,
  ]);
} finally {
  await session?.close?.();
  await desktop?.stop();
  backend?.stop();
}

for (const [name, { times, stale }] of figures) {
  const { median, q1, q3, best } = quartiles(times);
  console.log(
    `${name.padEnd(58)}${[median, q1, q3, best].map((ms) => ms.toFixed(1).padStart(9)).join("")}${String(stale.length).padStart(14)}`,
  );
}
reportStale(figures.map(([, figure]) => figure));
