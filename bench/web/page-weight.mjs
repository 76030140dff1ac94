import { brotliCompressSync, constants } from "node:zlib";
import { createRequire } from "node:module";
import { startSiteServer } from "../../web/scripts/serve-site.mjs";

// playwright-core is the views' dependency; resolve it from there.
const { chromium } = createRequire(new URL("../../web/package.json", import.meta.url))("playwright-core");
const dir = process.argv[2] ?? "dist/site";
const PAGES = ["/en/sign-in/", "/en/", "/en/account/", "/en/account/dashboard/", "/en/account/settings/", "/ar/sign-in/"];
const GOAL_KB = 120;

const server = await startSiteServer(dir);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const br = (buf) => brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

console.log("page                      scripts   raw KB   brotli KB");
for (const path of PAGES) {
  const page = await browser.newPage();
  const bodies = [];
  page.on("response", async (r) => {
    if (r.request().resourceType() === "script") bodies.push(r.body().catch(() => Buffer.alloc(0)));
  });
  await page.goto(server.url + path, { waitUntil: "networkidle" });
  const files = await Promise.all(bodies);
  const raw = files.reduce((n, b) => n + b.length, 0);
  const compressed = files.reduce((n, b) => n + br(b), 0);
  const mark = path.endsWith("sign-in/") ? (compressed / 1024 <= GOAL_KB ? "  (goal ≤ 120 KB: met)" : "  (goal ≤ 120 KB: MISSED)") : "";
  console.log(`${path.padEnd(26)}${String(files.length).padStart(7)}${(raw / 1024).toFixed(1).padStart(9)}${(compressed / 1024).toFixed(1).padStart(12)}${mark}`);
  await page.close();
}
await browser.close();
await server.close();
