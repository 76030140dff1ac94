import { brotliCompressSync, constants } from "node:zlib";
import { createRequire } from "node:module";
import { startSiteServer } from "../../web/scripts/serve-site.mjs";

// playwright-core is the views' dependency; resolve it from there.
const { chromium } = createRequire(new URL("../../web/package.json", import.meta.url))("playwright-core");
const dir = process.argv[2] ?? "dist/site";
const reference = process.argv[3];
const PAGES = ["/en/sign-in/", "/en/", "/en/account/", "/en/account/dashboard/", "/en/account/settings/", "/ar/sign-in/"];
const GOAL_KB = 120;
/** Home's own goal; a page signed out draws Home's frame without the account's panels. */
const HOME_GOAL_KB = 150;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const br = (buf) => brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

/** Each page's scripts: how many, raw KB and Brotli KB. */
async function weigh(site) {
  const server = await startSiteServer(site);
  const weights = new Map();
  for (const path of PAGES) {
    const page = await browser.newPage();
    const bodies = [];
    page.on("response", async (r) => {
      if (r.request().resourceType() === "script") bodies.push(r.body().catch(() => Buffer.alloc(0)));
    });
    await page.goto(server.url + path, { waitUntil: "networkidle" });
    const files = await Promise.all(bodies);
    // A wrong folder serves no page, and no scripts would read as a goal met.
    if (files.length === 0) throw new Error(`${site}${path} loaded no scripts: is the site built there?`);
    weights.set(path, {
      count: files.length,
      raw: files.reduce((n, b) => n + b.length, 0) / 1024,
      brotli: files.reduce((n, b) => n + br(b), 0) / 1024,
    });
    await page.close();
  }
  await server.close();
  return weights;
}

const mine = await weigh(dir);
const theirs = reference ? await weigh(reference) : null;
await browser.close();

console.log(`page                      scripts   raw KB   brotli KB${theirs ? "  reference KB   ratio" : ""}`);
for (const path of PAGES) {
  const { count, raw, brotli } = mine.get(path);
  const goal = path.endsWith("sign-in/") ? GOAL_KB : path === "/en/account/" ? HOME_GOAL_KB : null;
  const mark = goal === null ? "" : `  (goal ≤ ${goal} KB: ${brotli <= goal ? "met" : "MISSED"})`;
  const other = theirs?.get(path);
  const beside = other ? `${other.brotli.toFixed(1).padStart(14)}${(brotli / other.brotli).toFixed(2).padStart(7)}x` : "";
  console.log(`${path.padEnd(26)}${String(count).padStart(7)}${raw.toFixed(1).padStart(9)}${brotli.toFixed(1).padStart(12)}${beside}${mark}`);
}
