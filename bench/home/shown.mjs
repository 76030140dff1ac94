// What a change of range must have put on screen by the next paint, read the same way in both
// engines: the figures, the charts' shapes and the first listed expense. A paint that still shows
// the previous range's (say, charts left for a later frame) does not count as the change's paint.

/** A preset chosen on Home the way a pointer press does, by name. */
export const CHOOSE_PRESET = `(name) => [...document.querySelectorAll("[data-tabs=presets] [role=tab]")]
  .find((t) => t.textContent === name)
  .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }))`;
/** A preset of the open range picker of Stats chosen, by name. */
export const CHOOSE_RANGE = `(name) => [...document.querySelectorAll("[data-presets] button")]
  .find((b) => b.textContent === name).click()`;
export const HOME_PRESETS = ["Last month", "Last 7 days", "Current month"];
export const STATS_RANGES = ["Last trimester", "Last month", "Current month"];

/** A chart shape as drawn: its outline, or for a bar drawn as a box, its length and colour. */
const SHAPE = `(shape) => shape.getAttribute("d") ?? shape.getAttribute("style")`;

/** Home's figures, as one string (a function's source, run in the page). */
export const HOME_SHOWN = `() => [
  document.querySelector("[data-card=total-spent] [data-value]")?.textContent,
  document.querySelector("[data-card=expense-count] [data-value]")?.textContent,
  document.querySelector("[data-section=monthly-spending] [data-ring-total]")?.textContent,
  ...[...document.querySelectorAll(
    "[data-section=daily-spending] :is(.recharts-area-curve, [data-curve]), [data-section=monthly-spending] :is(.recharts-sector, [data-slice-shape]), [data-section=spending-by-category] :is(.recharts-bar-rectangle path, [data-bar-shape])",
  )].map(${SHAPE}),
  document.querySelector("[data-section=recent-expenses] tbody tr")?.dataset.expense,
].join("|")`;

/** Stats' figures, as one string (a function's source, run in the page). */
export const STATS_SHOWN = `() => [
  document.querySelector("[data-section=headline] [data-total]")?.textContent,
  document.querySelector("[data-section=headline] [data-count]")?.textContent,
  document.querySelector("[data-chart=share] [data-ring-total]")?.textContent,
  ...[...document.querySelectorAll(
    "[data-chart=trend] :is(.recharts-area-curve, [data-curve]), [data-chart=share] :is(.recharts-sector, [data-slice-shape]), [data-chart=bars] :is(.recharts-bar-rectangle path, [data-bar-shape])",
  )].map(${SHAPE}),
  document.querySelector("[data-breakdown]")?.textContent,
  document.querySelector("[data-recent] [data-expense]")?.dataset.expense,
].join("|")`;

/**
 * The source of an async function of one argument that runs `action` (a function's source) with
 * it and resolves with the time to the next paint and what `shown` read just before that paint.
 */
export function toPaint(action, shown) {
  return `async (argument) => {
    const start = performance.now();
    (${action})(argument);
    return new Promise((resolve) =>
      requestAnimationFrame(() => {
        const figures = (${shown})();
        setTimeout(() => resolve({ ms: performance.now() - start, shown: figures }), 0);
      }),
    );
  }`;
}

/** Calls `read` until it answers the same twice in a row, a quarter second apart. */
export async function settled(read) {
  let last = await read();
  for (let tries = 0; tries < 40; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const now = await read();
    if (now === last) return now;
    last = now;
  }
  throw new Error("the figures did not settle");
}

/**
 * Adds a measured change to `figure` ({ times, stale }): its time, and when its paint did not
 * show the range's settled figures, which figure differed. A figure with stale paints fails the
 * run (see `reportStale`), so a time counted is a time to the new range on screen.
 */
export function record(figure, where, range, measured, expected) {
  figure.times.push(measured.ms);
  if (measured.shown === expected) return;
  const painted = measured.shown.split("|");
  const due = expected.split("|");
  const at = due.findIndex((shown, i) => shown !== painted[i]);
  figure.stale.push(
    `${where}: the paint after choosing ${range} did not show its figures yet: ` +
      `figure ${at} was ${JSON.stringify(painted[at]?.slice(0, 60))}, not ${JSON.stringify(due[at]?.slice(0, 60))}`,
  );
}

/** Prints the stale paints, if any, and marks the run failed. */
export function reportStale(figures) {
  const stale = figures.flatMap((figure) => figure.stale);
  if (stale.length === 0) return;
  console.log(`${stale.length} paints did not show their range's figures yet:`);
  for (const line of new Set(stale)) console.log(`  ${line}`);
  process.exitCode = 1;
}

/** The median, the quartiles and the best of a list of times. */
export function quartiles(values) {
  if (values.length === 0) return {};
  const sorted = [...values].sort((a, b) => a - b);
  const at = (share) => sorted[Math.floor((sorted.length - 1) * share)];
  return {
    median: sorted[Math.floor(sorted.length / 2)],
    q1: at(0.25),
    q3: at(0.75),
    best: sorted[0],
  };
}
