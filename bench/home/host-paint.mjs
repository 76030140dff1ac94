// Inside the real host (its WebKitGTK, JIT as shipped): with 100,000 expenses loaded, a preset
// change on Home and a range change on Stats, each to the next paint. The same in-page
// measurement as the Chromium figures of home-bench.mjs, so the two engines compare; each paint
// counted must show the new range's figures (./shown.mjs).
//
// QUIBRA_BENCH_AGAINST=<another build's build/host/quibra-automation> (the executable that lets
// itself be driven) measures that build beside this one on the same data,
// taking turns (QUIBRA_BENCH_RUNS runs each, 3 by default), so the two compare in one run. Each
// run is a host of its own, started as a child of this script with QUIBRA_HOST_BIN.
import { execFileSync } from "node:child_process";
import path from "node:path";

import * as account from "../../host/tests/desktop/support/account.mjs";
import {
  Desktop,
  hostBinary,
  until,
} from "../../host/tests/desktop/support/harness.mjs";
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
const OPENINGS = 3;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
/** Each change must reach the screen within this, in every run. */
const GOAL_MS = 100;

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

/** One host's run on the seeded backend: `{ home, stats }`, each `{ times, stale }`. */
async function measureHost() {
  let desktop;
  let session;
  try {
    desktop = await Desktop.start();
    session = await desktop.session();
    await session.waitForPage();
    // Builds before the charts were redrawn by hand take long to open Home with this much data.
    await account.signIn(desktop, session, "demo@example.com", {
      homeTimeout: 180_000,
    });
    await until(
      "Home's table",
      () => present(session, "[data-section=recent-expenses] tbody tr"),
      {
        timeout: 180_000,
      },
    );

    // Home opened afresh: from the navigation's start to the first frame showing a table row.
    const open = [];
    for (let round = 0; round < OPENINGS; round++) {
      await session.execute("window.benchOldPage = true; location.reload();");
      await until(
        "the new page",
        () => session.execute("return !window.benchOldPage"),
        { timeout: 180_000, interval: 5 },
      );
      open.push(
        await session.executeAsync(
          `const done = arguments[arguments.length - 1];
           const look = () => document.querySelector("[data-section=recent-expenses] tbody tr")
             ? done(performance.now()) : requestAnimationFrame(look);
           look();`,
        ),
      );
      await sleep(1000);
    }

    // Each preset's figures once settled, then the timed changes, each checked against them.
    const homeShown = {};
    for (const name of HOME_PRESETS) {
      await session.execute(`(${CHOOSE_PRESET})(arguments[0])`, name);
      homeShown[name] = await settled(read(session, HOME_SHOWN));
    }
    const home = { times: [], stale: [] };
    for (let round = 0; round < ROUNDS; round++)
      for (const name of HOME_PRESETS) {
        const measured = await measure(
          session,
          CHOOSE_PRESET,
          HOME_SHOWN,
          name,
        );
        record(home, "Home", name, measured, homeShown[name]);
      }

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
    const stats = { times: [], stale: [] };
    for (let round = 0; round < ROUNDS; round++)
      for (const name of STATS_RANGES) {
        const measured = await pickRange(name, () =>
          measure(session, CHOOSE_RANGE, STATS_SHOWN, name),
        );
        record(stats, "Stats", name, measured, statsShown[name]);
      }
    return { open, home, stats };
  } finally {
    await session?.close?.();
    await desktop?.stop();
  }
}

if (process.argv.includes("--one-host")) {
  // A child's run: its figures as one line of JSON for the parent.
  console.log(JSON.stringify(await measureHost()));
  process.exit(0);
}

const against = process.env.QUIBRA_BENCH_AGAINST;
// Any other executable would leave the driver's session waiting for minutes.
if (against && !path.basename(against).startsWith("quibra-automation"))
  throw new Error(
    `QUIBRA_BENCH_AGAINST must name a build's quibra-automation, not ${against}`,
  );
const runs = Number(process.env.QUIBRA_BENCH_RUNS ?? (against ? 3 : 1));
const hosts = against
  ? [
      ["reference", path.resolve(against)],
      ["this build", hostBinary],
    ]
  : [["this build", hostBinary]];

let backend;
const results = [];
try {
  backend = startBackend("host-paint");
  backend.backendctl("seed-demo", "--expenses", String(HEAVY));
  for (let run = 1; run <= runs; run++)
    for (const [name, binary] of hosts) {
      const output = execFileSync(
        process.execPath,
        [import.meta.filename, "--one-host"],
        {
          env: { ...process.env, QUIBRA_HOST_BIN: binary },
          stdio: ["ignore", "pipe", "inherit"],
          encoding: "utf8",
        },
      );
      results.push({
        name,
        run,
        ...JSON.parse(output.trim().split("\n").at(-1)),
      });
    }
} finally {
  backend?.stop();
}

const cell = (ms) => ms.toFixed(1).padStart(9);
console.log(
  `host run, ${HEAVY.toLocaleString("en")} loaded`.padEnd(40) +
    "figure".padEnd(8) +
    "median ms    q1 ms    q3 ms  best ms  worst ms  stale paints",
);
for (const { name, run, open, home, stats } of results)
  for (const [change, { times, stale }] of [
    ["opened", { times: open, stale: [] }],
    ["Home", home],
    ["Stats", stats],
  ]) {
    const { median, q1, q3, best } = quartiles(times);
    console.log(
      `${name}, run ${run}`.padEnd(40) +
        change.padEnd(8) +
        [median, q1, q3, best, Math.max(...times)].map(cell).join("") +
        String(stale.length).padStart(14),
    );
  }
if (against) {
  // The ratio of the medians of each run's median, this build over the reference.
  const medianOf = (values) =>
    [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  for (const change of ["open", "home", "stats"]) {
    const of = (name) =>
      medianOf(
        results
          .filter((r) => r.name === name)
          .map((r) => quartiles(r[change].times ?? r[change]).median),
      );
    console.log(
      `${{ open: "Home opened to its table", home: "Home preset change", stats: "Stats range change" }[change]}, this build / reference: ${(of("this build") / of("reference")).toFixed(2)}x`,
    );
  }
}
const OPEN_GOAL_MS = 1000;
const slowOpen = results.filter((r) => r.name === "this build" && quartiles(r.open).median > OPEN_GOAL_MS);
console.log(
  `Home opened to its table, goal ≤ ${OPEN_GOAL_MS} ms (median of a run): ${slowOpen.length ? `MISSED in ${slowOpen.length} run(s)` : "met"}`,
);
const over = results.filter(
  (r) =>
    r.name === "this build" &&
    [r.home, r.stats].some(({ times }) => quartiles(times).median > GOAL_MS),
);
if (over.length > 0) {
  console.log(
    `over ${GOAL_MS} ms (median of a run) in ${over.length} of this build's runs`,
  );
  process.exitCode = 1;
}
// A paint of the reference that showed old figures is its own fault; this build's fail the run.
reportStale(
  results
    .filter((r) => r.name === "this build")
    .flatMap(({ home, stats }) => [home, stats]),
);
