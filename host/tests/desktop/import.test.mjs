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
