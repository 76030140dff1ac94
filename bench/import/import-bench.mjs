// Import at scale; see ./run. Prints one table of figures from one run.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import { startSiteServer } from "../../web/scripts/serve-site.mjs";
import { startBackend } from "../support/backend.mjs";

const repo = path.resolve(import.meta.dirname, "../..");
const web = path.join(repo, "web");
const { chromium } = createRequire(path.join(web, "package.json"))("playwright-core");
const { backendUrl, publishableKey } = JSON.parse(readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));

const STATEMENT = 50_000;
const OFX = 10_000;
const HEAVY = 100_000;
const ROUNDS = 3;
const BATCH = 500;
const ITEMS = ["Taxi", "Café de la Gare", "Boulangerie", "Péage A7", "Pharmacie", "Loyer", "Cinéma", "Supermarché"];
const CATEGORIES = ["Transport", "Food & Dining", "Groceries", "Health", "Housing & Bills", "Entertainment"];

/** A bank-style file: semicolons, decimal commas, spending negative, day-first dates. `salt` makes each file its own. */
function bankFile(rows, salt) {
  const lines = [`Date;Libellé;Montant;Devise;Catégorie;Référence`];
  for (let i = 0; i < rows; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    const month = String((i % 12) + 1).padStart(2, "0");
    const cents = String(i % 100).padStart(2, "0");
    lines.push(
      `${day}/${month}/${2020 + (i % 6)};${ITEMS[i % ITEMS.length]} ${salt}-${i};-${(i % 900) + 1},${cents};EUR;${CATEGORIES[i % CATEGORIES.length]};R${i}`,
    );
  }
  return Buffer.from(lines.join("\r\n"), "utf8");
}

/** An OFX statement in the SGML form most banks still send, spending negative. */
function ofxFile(rows, salt) {
  const transactions = [];
  for (let i = 0; i < rows; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    const month = String((i % 12) + 1).padStart(2, "0");
    const cents = String(i % 100).padStart(2, "0");
    transactions.push(
      `<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>${2020 + (i % 6)}${month}${day}120000[-5:EST]\n<TRNAMT>-${(i % 900) + 1}.${cents}\n<FITID>${salt}${i}\n<NAME>${ITEMS[i % ITEMS.length]} ${salt}-${i}\n<MEMO>POS PURCHASE\n</STMTTRN>`,
    );
  }
  const header = ["OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", ""];
  const open = "<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>EUR<BANKTRANLIST>";
  const close = "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
  return Buffer.from([...header, open, ...transactions, close].join("\r\n"), "latin1");
}

/** The same rows as the backend receives them, for the plain REST insert. */
function restRows(rows, salt, userId) {
  const out = [];
  for (let i = 0; i < rows; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    const month = String((i % 12) + 1).padStart(2, "0");
    out.push({
      id: crypto.randomUUID(),
      user_id: userId,
      date: `${2020 + (i % 6)}-${month}-${day}`,
      amount: (i % 900) + 1 + (i % 100) / 100,
      currency: "EUR",
      item: `${ITEMS[i % ITEMS.length]} ${salt}-${i}`,
      category_id: null,
      wallet_id: null,
      merchant: null,
      note: null,
      amount_usd: null,
      rate_to_usd: null,
      deleted_at: null,
    });
  }
  return out;
}

/**
 * In the page: the time from the file reaching the input to the settings being drawn, plus from
 * the date order being chosen (when asked) to the counts being drawn; `window.__marks.done`
 * resolves to it.
 */
const PREVIEW_MARKS = (rows) => {
  const marks = {};
  let resolveDone;
  marks.done = new Promise((resolve) => (resolveDone = resolve));
  window.__marks = marks;
  const painted = () =>
    new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));
  document.addEventListener(
    "change",
    (event) => {
      if (event.target.matches("[data-import=file]")) marks.chosen = performance.now();
      if (event.target.matches("[data-setting=dateOrder]")) marks.answered = performance.now();
    },
    { capture: true },
  );
  const observer = new MutationObserver(() => {
    if (marks.chosen !== undefined && marks.asked === undefined && document.querySelector("[data-setting=dateOrder]")) {
      marks.asked = 0;
      void painted().then((at) => (marks.asked = at));
    }
    if (marks.counted === undefined && document.querySelector("[data-count=add]")?.textContent === String(rows)) {
      marks.counted = 0;
      observer.disconnect();
      void painted().then((at) => {
        const waited = marks.answered === undefined ? 0 : Math.max(0, marks.answered - marks.asked);
        resolveDone(at - marks.chosen - waited);
      });
    }
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
};

/**
 * In the page, as the REST insert below is timed: from the click on Import to "finished" drawn,
 * so that the driving script's own round trips and polling do not count; the JS heap is sampled
 * from here on.
 */
const IMPORT_MARKS = () => {
  window.__heap = { max: performance.memory.usedJSHeapSize, start: performance.memory.usedJSHeapSize };
  window.__sampler = setInterval(() => {
    window.__heap.max = Math.max(window.__heap.max, performance.memory.usedJSHeapSize);
  }, 50);
  const marks = {};
  window.__importMarks = marks;
  marks.done = new Promise((resolve) => {
    document.addEventListener(
      "click",
      (event) => {
        if (event.target.closest("[data-import=start]")) marks.clicked ??= performance.now();
      },
      { capture: true },
    );
    const observer = new MutationObserver(() => {
      if (!document.querySelector("[data-import-state=finished]")) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - marks.clicked), 0));
    });
    observer.observe(document.body, { childList: true, subtree: true, attributes: true });
  });
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_BIN ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--enable-precise-memory-info"],
});
const server = await startSiteServer(path.join(web, "dist/site"));
const backend = startBackend("import-bench");
const figures = [];
try {
  backend.backendctl("seed-demo");
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(`${server.url}/en/sign-in/`, { waitUntil: "networkidle" });
  await page.locator('input[type="email"]').fill("demo@example.com");
  await page.locator('form button[type="submit"]').click();
  await page.waitForFunction(() => !document.querySelector('input[type="email"]'));
  const mails = await (await fetch(`${backendUrl}/mailbox.json`)).json();
  const link = mails.filter((m) => m.to === "demo@example.com").at(-1).link;
  const answer = await fetch(link, { redirect: "manual" });
  const code = new URL(answer.headers.get("location")).searchParams.get("code");
  // The page's own access token, as its reads of Home send it.
  const reading = page.waitForRequest(
    (r) => r.url().includes("/rest/v1/") && /^Bearer [^.]+\.[^.]+\.[^.]+$/.test(r.headers().authorization ?? ""),
  );
  await page.goto(`${server.url}/en/sign-in/?code=${code}`);
  await page.waitForURL(`${server.url}/en/account`);
  const read = await reading;
  const token = read.headers().authorization.replace(/^Bearer /, "");
  const userId = JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString()).sub;

  /** The Import view: preview of a file, then the import to its end; both in ms. */
  async function viaView(rows, salt, format = "csv") {
    await page.goto(`${server.url}/en/account/import/`, { waitUntil: "networkidle" });
    await page.locator("[data-import=file]").waitFor({ state: "attached" });
    const file = format === "ofx" ? ofxFile(rows, salt) : bankFile(rows, salt);
    // The page's own clock from the moment it has the file, so that handing the bytes over from
    // this script does not count, nor the time the script takes to answer the date-order question.
    await page.evaluate(PREVIEW_MARKS, rows);
    const previewStart = Date.now();
    await page.locator("[data-import=file]").setInputFiles({ name: `bank-${salt}.${format}`, mimeType: "text/plain", buffer: file });
    await page.locator("[data-setting=dateOrder]").waitFor({ timeout: 120_000 });
    // Every day of the file is 28 or less with months to 12: the order is asked, as a user would answer it.
    if ((await page.locator("[data-setting=dateOrder]").inputValue()) === "")
      await page.locator("[data-setting=dateOrder]").selectOption("dmy");
    await page.waitForFunction((n) => document.querySelector("[data-count=add]")?.textContent === String(n), rows, {
      timeout: 120_000,
    });
    const driven = Date.now() - previewStart;
    const preview = await page.evaluate(() => window.__marks.done);
    await page.evaluate(IMPORT_MARKS);
    const importStart = Date.now();
    await page.locator("[data-import=start]").click();
    // A stopped import ends the run with the page's own message rather than a long wait.
    await page.locator("[data-import-state=finished], [data-import-state=stopped]").waitFor({ timeout: 600_000 });
    const importDriven = Date.now() - importStart;
    const state = page.locator("[data-import-state]");
    if ((await state.getAttribute("data-import-state")) !== "finished")
      throw new Error(`the import of ${rows} rows stopped: ${await state.innerText()}`);
    const imported = await page.evaluate(() => window.__importMarks.done);
    const heap = await page.evaluate(() => {
      clearInterval(window.__sampler);
      return window.__heap;
    });
    return {
      preview,
      driven,
      imported,
      importDriven,
      heapMb: heap.max / 1024 / 1024,
      startHeapMb: heap.start / 1024 / 1024,
      fileMb: file.length / 1024 / 1024,
    };
  }

  // The page reads the expense list again after an import; the reference starts once it is quiet.
  const inFlight = new Set();
  page.on("request", (request) => inFlight.add(request));
  page.on("requestfinished", (request) => inFlight.delete(request));
  page.on("requestfailed", (request) => inFlight.delete(request));
  async function quiet() {
    for (let still = 0; still < 5; still = inFlight.size === 0 ? still + 1 : 0) {
      if (process.env.QUIBRA_BENCH_DEBUG) console.error("in flight:", [...inFlight].map((r) => r.url()));
      await page.waitForTimeout(100);
    }
  }

  /** The reference: the same rows posted in the same batch size straight to the REST interface. */
  async function viaRest(rows, salt) {
    await quiet();
    const body = restRows(rows, salt, userId);
    return page.evaluate(
      async ({ body, url, key, token, batch }) => {
        const start = performance.now();
        for (let i = 0; i < body.length; i += batch) {
          const answer = await fetch(`${url}/rest/v1/expenses`, {
            method: "POST",
            headers: {
              apikey: key,
              Authorization: `Bearer ${token}`,
              "Content-Type": "application/json",
              "Content-Profile": "public",
            },
            body: JSON.stringify(body.slice(i, i + batch)),
          });
          if (!answer.ok) throw new Error(`REST insert failed: ${answer.status}`);
        }
        return performance.now() - start;
      },
      { body, url: backendUrl, key: publishableKey, token, batch: BATCH },
    );
  }

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  /** Rounds of the view beside the plain REST insert of the same rows, one after the other. */
  async function sideBySide(rows, format, label) {
    const runs = { preview: [], driven: [], imported: [], importDriven: [], rest: [] };
    for (let round = 0; round < ROUNDS; round++) {
      const view = await viaView(rows, `${format[0]}${round}`, format);
      runs.preview.push(view.preview);
      runs.driven.push(view.driven);
      runs.imported.push(view.imported);
      runs.importDriven.push(view.importDriven);
      runs.rest.push(await viaRest(rows, `${format[0]}r${round}`));
    }
    const n = rows.toLocaleString("en");
    figures.push([`preview of a ${n}-${label} (goal 1000 ms)`, median(runs.preview)]);
    figures.push([`  the same, as driven from here (file handed over, question answered)`, median(runs.driven)]);
    figures.push([`import of the ${n} rows via the view`, median(runs.imported)]);
    figures.push([`  the same, as driven from here (click to "finished" seen)`, median(runs.importDriven)]);
    figures.push([`plain REST insert of the same rows`, median(runs.rest)]);
    figures.push([`import / plain REST (goal 1.5)`, median(runs.imported) / median(runs.rest), "ratio"]);
  }
  await sideBySide(STATEMENT, "csv", "row CSV statement");
  await sideBySide(OFX, "ofx", "transaction OFX statement");

  const heavy = await viaView(HEAVY, "h");
  const heavyRest = await viaRest(HEAVY, "hr");
  figures.push([`preview of ${HEAVY.toLocaleString("en")} rows`, heavy.preview]);
  figures.push([`  the same, as driven from here`, heavy.driven]);
  figures.push([`import of ${HEAVY.toLocaleString("en")} rows via the view`, heavy.imported]);
  figures.push([`  the same, as driven from here`, heavy.importDriven]);
  figures.push([`plain REST insert of the same rows`, heavyRest]);
  figures.push([`import / plain REST`, heavy.imported / heavyRest, "ratio"]);
  figures.push([`JS heap as the ${HEAVY.toLocaleString("en")}-row import starts, preview shown (MB)`, heavy.startHeapMb, "MB"]);
  figures.push([`peak JS heap during the ${HEAVY.toLocaleString("en")}-row import (MB)`, heavy.heapMb, "MB"]);
  figures.push([`file size (MB)`, heavy.fileMb, "MB"]);
  await context.close();
} finally {
  await browser.close();
  await server.close();
  backend.stop();
}

console.log(`${"figure".padEnd(64)}${"value".padStart(12)}`);
for (const [name, value, unit = "ms"] of figures) {
  console.log(`${name.padEnd(64)}${value.toFixed(unit === "ms" ? 0 : 2).padStart(12)} ${unit}`);
}
