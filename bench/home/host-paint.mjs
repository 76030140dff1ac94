// Inside the real host (its WebKitGTK, JIT as shipped): with 100,000 expenses loaded, a preset
// change on Home and a range change on Stats, each to the next paint. The same in-page
// measurement as the Chromium figures of home-bench.mjs, so the two engines compare.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import * as account from "../../host/tests/desktop/support/account.mjs";
import { Desktop, until } from "../../host/tests/desktop/support/harness.mjs";

const repo = path.resolve(import.meta.dirname, "../..");
const HEAVY = 100_000;
const ROUNDS = 8;
const backendctl = path.join(repo, "local-backend/backendctl");
const data = mkdtempSync(path.join(tmpdir(), "quibra-host-paint-"));
chmodSync(data, 0o711); // the database runs as the postgres user
const env = { ...process.env, QUIBRA_BACKEND_DATA: path.join(data, "backend") };
const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Runs `action` (a statement on the page) and resolves with the time to the next paint.
const toPaint = (session, action, ...args) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const start = performance.now();
     (${action})(...Array.prototype.slice.call(arguments, 0, -1));
     requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));`,
    ...args,
  );

const present = (session, selector) =>
  session.execute("return !!document.querySelector(arguments[0])", selector);

let desktop;
let session;
const figures = [];
try {
  execFileSync(backendctl, ["start"], { env, stdio: "ignore" });
  execFileSync(backendctl, ["seed-demo", "--expenses", String(HEAVY)], {
    env,
    stdio: "ignore",
  });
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

  const switches = [];
  for (let round = 0; round < ROUNDS; round++)
    for (const name of ["Last month", "Last 7 days", "Current month"])
      switches.push(
        await toPaint(
          session,
          `(name) => [...document.querySelectorAll("[data-tabs=presets] [role=tab]")]
             .find((t) => t.textContent === name)
             .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }))`,
          name,
        ),
      );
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
  const ranges = [];
  for (let round = 0; round < ROUNDS; round++)
    for (const name of ["Last trimester", "Last month", "Current month"]) {
      await session.execute(
        `document.querySelector("[data-range-picker]").click();`,
      );
      await until("the presets", () => present(session, "[data-presets]"));
      ranges.push(
        await toPaint(
          session,
          `(name) => [...document.querySelectorAll("[data-presets] button")]
             .find((b) => b.textContent === name).click()`,
          name,
        ),
      );
      await until(
        "the picker to close",
        async () => !(await present(session, "[data-presets]")),
      );
    }
  figures.push([
    `Stats range change to paint, ${HEAVY.toLocaleString("en")} loaded, host`,
    ranges,
  ]);
} finally {
  await session?.close?.();
  await desktop?.stop();
  try {
    execFileSync(backendctl, ["stop"], { env, stdio: "ignore" });
  } catch {
    // Already stopped.
  }
  rmSync(data, { recursive: true, force: true });
}

for (const [name, values] of figures)
  console.log(
    `${name.padEnd(58)}${median(values).toFixed(1).padStart(9)}${Math.min(
      ...values,
    )
      .toFixed(1)
      .padStart(10)}`,
  );
