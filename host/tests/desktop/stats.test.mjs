// Exporting the Stats view's expenses inside the real host: the file lands in the download
// folder with the exact bytes, and a second export of the same day keeps the first file.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import * as account from "./support/account.mjs";
import { until, useDesktop } from "./support/harness.mjs";

// Noon on 14 March 2026 in UTC, the zone the host runs in here.
const NOON = Date.parse("2026-03-14T12:00:00Z");
const FILE = "quibra-expenses-2026-03-14.csv";
const EXPECTED = [
  "Date,Item,Amount,Currency,Category,Wallet,Merchant,Note,Amount (USD)",
  '2026-03-14,"Desk lamp, brass",42.5,USD,Shopping,Personal,,"said ""hi""",42.5',
  "2026-03-02,Tea,3,MAD,,,,,",
].join("\n");

let downloads;
const ctx = useDesktop({
  setup: (desktop) => {
    // The download folder as the desktop names it, so the host is seen to follow the setting.
    downloads = path.join(desktop.home.root, "Saved files");
    fs.writeFileSync(
      path.join(desktop.home.dirs.XDG_CONFIG_HOME, "user-dirs.dirs"),
      'XDG_DOWNLOAD_DIR="$HOME/Saved files"\n',
    );
  },
});

const addExpenses = (rows) => account.addExpenses(ctx.session, rows);


const savedFiles = () => (fs.existsSync(downloads) ? fs.readdirSync(downloads).sort() : []);

async function exportOnce() {
  await account.press(ctx.session, "Export CSV", "[data-view=stats]");
  await until("the export dialog", () => account.hydrated(ctx.session, "[data-export-dialog] button"));
  await account.press(ctx.session, "Export", "[data-export-dialog]");
}

test("the export lands in the download folder with its bytes, and a second one beside it", async () => {
  await account.signIn(ctx.desktop, ctx.session, account.uniqueEmail("desktop-stats"));
  await addExpenses([
    { amount: 42.5, currency: "USD", amount_usd: 42.5, item: "Desk lamp, brass", date: "2026-03-14", category_id: "shopping", wallet_id: "personal", note: 'said "hi"' },
    { amount: 3, currency: "MAD", amount_usd: null, item: "Tea", date: "2026-03-02" },
    { amount: 9, currency: "USD", amount_usd: 9, item: "Last month", date: "2026-02-27" },
  ]);
  await account.fixClock(ctx.session, NOON);
  await until("the Stats link", () => account.hydrated(ctx.session, 'a[href*="/account/dashboard"]'));
  await ctx.session.execute(`document.querySelector('a[href*="/account/dashboard"]').click();`);
  await until("Stats", async () =>
    ((await ctx.session.execute(`return document.querySelector('[data-view=stats] [data-section=recent]')?.innerText ?? ''`)) ?? "").includes("Tea"),
  );

  await exportOnce();
  await until("the first file", () => savedFiles().includes(FILE) && fs.readFileSync(path.join(downloads, FILE), "utf8") === EXPECTED);

  await exportOnce();
  const second = "quibra-expenses-2026-03-14 (1).csv";
  await until("the second file", () => savedFiles().includes(second) && fs.statSync(path.join(downloads, second)).size > 0);
  assert.deepEqual(savedFiles(), [second, FILE]);
  assert.equal(fs.readFileSync(path.join(downloads, FILE), "utf8"), EXPECTED);
  assert.equal(fs.readFileSync(path.join(downloads, second), "utf8"), EXPECTED);
});
