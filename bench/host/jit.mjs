// The web engine's JIT on and off, side by side, on work like the views' own: build, sort
// and group 100,000 expense-like objects, a JSON round trip of them, and a 5,000-row table
// rebuilt and updated in the page. Runs in the host's own view (the automation build under
// WebKitWebDriver, the same engine settings as the product), one host per setting and
// round, alternating. Reports time per part and PSS at rest and after the work.
import { Desktop, makeHome, sleep } from "../../host/tests/desktop/support/harness.mjs";
import { median, processTree, pssKb } from "./processes.mjs";

const settleMs = 3000;

// Runs in the page; deterministic data, no clock but performance.now().
const workload = `
const done = arguments[arguments.length - 1];
const parts = {};
let mark = performance.now();
const lap = (name) => { const now = performance.now(); parts[name] = now - mark; mark = now; };
const currencies = ["EUR", "USD", "GBP", "JPY", "MAD"];
const expenses = [];
for (let i = 0; i < 100000; i++) {
  const day = (i * 7) % 365;
  expenses.push({
    id: "e" + i,
    amount: ((i * 7919) % 100000) / 100,
    currency: currencies[i % currencies.length],
    category: { id: "c" + (i % 17), name: "Category " + (i % 17) },
    wallet: "w" + (i % 4),
    date: "2026-" + String(1 + Math.floor(day / 31) % 12).padStart(2, "0") + "-" + String(1 + (day % 28)).padStart(2, "0"),
    note: i % 3 ? "Lunch with " + (i % 50) : "",
  });
}
lap("build");
const sorted = expenses.slice().sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : b.amount - a.amount));
lap("sort");
const groups = new Map();
for (const e of sorted) {
  const key = e.date.slice(0, 7) + "|" + e.category.id + "|" + e.currency;
  const g = groups.get(key) || { count: 0, total: 0, largest: 0 };
  g.count += 1; g.total += e.amount; g.largest = Math.max(g.largest, e.amount);
  groups.set(key, g);
}
const byMonth = [...groups.entries()].sort((a, b) => b[1].total - a[1].total);
lap("group");
const copy = JSON.parse(JSON.stringify(sorted));
if (copy.length !== sorted.length) throw new Error("round trip lost rows");
lap("json");
const table = document.createElement("table");
document.body.append(table);
const body = table.createTBody();
for (const e of sorted.slice(0, 5000)) {
  const row = body.insertRow();
  row.insertCell().textContent = e.date;
  row.insertCell().textContent = e.category.name;
  row.insertCell().textContent = e.amount.toFixed(2) + " " + e.currency;
}
void table.offsetHeight;
for (let i = 0; i < body.rows.length; i++) body.rows[i].cells[2].textContent = (sorted[i].amount * 1.1).toFixed(2);
void table.offsetHeight;
lap("dom");
table.remove();
parts.total = Object.values(parts).reduce((a, b) => a + b, 0);
done({ parts, groups: byMonth.length });
`;

async function measureOnce(display, jit) {
  const desktop = new Desktop();
  desktop.display = display;
  desktop.home = makeHome();
  desktop.env = { ...process.env, ...desktop.home.dirs, DISPLAY: display, NO_AT_BRIDGE: "1", JSC_useJIT: jit ? "true" : "false" };
  delete desktop.env.DBUS_SESSION_BUS_ADDRESS;
  try {
    await desktop.startDriver();
    const driver = desktop.processes.list[0].pid;
    const session = await desktop.session();
    await session.waitForPage();
    await sleep(settleMs);
    // The driver's own memory is not the host's.
    const host = () => processTree(driver).slice(1);
    const restMb = pssKb(host()) / 1024;
    const result = await session.executeAsync(workload);
    const afterMb = pssKb(host()) / 1024;
    await session.close();
    return { ...result.parts, restMb, afterMb };
  } finally {
    await desktop.stop();
  }
}

export async function compareJit(display, rounds) {
  const samples = { off: [], on: [] };
  for (let round = 1; round <= rounds; round++) {
    // Alternating, so a busier stretch of the machine falls on both settings alike.
    for (const setting of round % 2 ? ["off", "on"] : ["on", "off"])
      samples[setting].push(await measureOnce(display, setting === "on"));
    process.stderr.write(`JIT round ${round}/${rounds} done\n`);
  }
  const fields = ["build", "sort", "group", "json", "dom", "total", "restMb", "afterMb"];
  const pick = (setting, how) =>
    Object.fromEntries(fields.map((f) => [f, how(samples[setting].map((s) => s[f]))]));
  const summary = {
    off: { median: pick("off", median), best: pick("off", (v) => Math.min(...v)) },
    on: { median: pick("on", median), best: pick("on", (v) => Math.min(...v)) },
  };
  console.log(`\nJIT off against on, in the host's view (${rounds} rounds each; median, best in brackets)`);
  console.log("part        JIT off              JIT on               off / on");
  for (const f of fields) {
    const unit = f.endsWith("Mb") ? "MB" : "ms";
    const label = { restMb: "PSS at rest", afterMb: "PSS after" }[f] || f;
    const cell = (s) => `${summary[s].median[f].toFixed(1)} (${summary[s].best[f].toFixed(1)}) ${unit}`;
    const ratio = summary.off.median[f] / summary.on.median[f];
    const bestRatio = summary.off.best[f] / summary.on.best[f];
    console.log(`${label.padEnd(12)}${cell("off").padEnd(21)}${cell("on").padEnd(21)}${ratio.toFixed(2)} (${bestRatio.toFixed(2)})`);
  }
  return { samples, summary };
}
