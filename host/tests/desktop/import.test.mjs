// Importing a CSV file inside the real host: the file is picked through the page's file input,
// which the host's web engine answers from the file chooser, then previewed and saved.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import * as account from "./support/account.mjs";
import { until, useDesktop } from "./support/harness.mjs";

const ctx = useDesktop();

const FILE = [
  "date;paymode;info;payee;memo;amount;c;category;tags",
  "2026-03-01;1;;Le Bistrot;Dinner;-45,00;R;Food & Dining;",
  "2026-03-02;3;;;Some cash;-40,00;C;;",
  "2026-03-03;8;;Employer;Wage;1500,00;R;;",
].join("\n");

const text = (selector) =>
  ctx.session.execute("return document.querySelector(arguments[0])?.textContent ?? ''", selector);

test("a HomeBank file chosen in the host is previewed and imported, once", async () => {
  await account.signIn(ctx.desktop, ctx.session, account.uniqueEmail("desktop-import"));
  await until("the import link", () => account.hydrated(ctx.session, "[data-open-import]"));
  await ctx.session.execute("document.querySelector('[data-open-import]').click();");
  await until("the import view", () => account.hydrated(ctx.session, "[data-import=file]"));

  const file = path.join(ctx.desktop.home.root, "homebank.csv");
  fs.writeFileSync(file, FILE);
  const input = await ctx.session.find("[data-import=file]");
  await ctx.session.command("POST", `/element/${input}/value`, { text: file });
  await until("the preview", async () => (await text("[data-count=add]")) === "2");
  assert.equal(await text("[data-count=refused]"), "1");
  assert.equal(
    await ctx.session.execute("return document.querySelector('[data-import-kind]').dataset.importKind"),
    "homebank",
  );

  await ctx.session.execute("document.querySelector('[data-import=start]').click();");
  await until("the end of the import", async () => (await text("[data-import-state=finished]")) !== "");

  const { token } = await account.sessionRecord(ctx.session);
  const response = await fetch(`${account.backend}/rest/v1/expenses?select=item,amount,merchant,category_id&order=date`, {
    headers: { apikey: account.settings.publishableKey, authorization: `Bearer ${token}` },
  });
  assert.deepEqual(await response.json(), [
    { item: "Dinner", amount: 45, merchant: "Le Bistrot", category_id: "food" },
    { item: "Some cash", amount: 40, merchant: null, category_id: null },
  ]);
});

test("a CAMT.053 statement chosen in the host is read by its web engine's XML parser and imported", async () => {
  // The same signed-in user as above: back to Home from the finished import, then a fresh Import view.
  await ctx.session.execute(`document.querySelector('[data-view=import] a[href$="/account"]').click();`);
  await until("Home", () => account.hydrated(ctx.session, "[data-open-import]"));
  await ctx.session.execute("document.querySelector('[data-open-import]').click();");
  await until("the import view", () => account.hydrated(ctx.session, "[data-import=file]"));

  const file = path.join(ctx.desktop.home.root, "statement.xml");
  fs.copyFileSync(path.join(import.meta.dirname, "../../../web/tests/fixtures/import/statement.camt053.xml"), file);
  const input = await ctx.session.find("[data-import=file]");
  await ctx.session.command("POST", `/element/${input}/value`, { text: file });
  await until("the preview", async () => (await text("[data-count=add]")) === "2");
  assert.equal(
    await ctx.session.execute("return document.querySelector('[data-import-kind]').dataset.importKind"),
    "camt",
  );
  await ctx.session.execute("document.querySelector('[data-import=start]').click();");
  await until("the end of the import", async () => (await text("[data-import-state=finished]")) !== "");

  const { token } = await account.sessionRecord(ctx.session);
  const response = await fetch(`${account.backend}/rest/v1/expenses?select=date,item,amount,currency,merchant&order=date`, {
    headers: { apikey: account.settings.publishableKey, authorization: `Bearer ${token}` },
  });
  // Beside the HomeBank file's two rows, imported above.
  const statementRows = (await response.json()).filter((row) => !["Dinner", "Some cash"].includes(row.item));
  assert.deepEqual(statementRows, [
    { date: "2026-03-02", item: "Roman und Kalender", amount: 19.99, currency: "EUR", merchant: "Buchhandlung Lehmann" },
    { date: "2026-03-05", item: "Zuerich - Bern Halbtax", amount: 64.5, currency: "CHF", merchant: "SBB CFF FFS" },
  ]);
});
