// Adding, editing, settling and deleting a debt inside the real host, signed in through an
// e-mailed link. Needs the local backend at the address the site was built with.
import assert from "node:assert/strict";
import { test } from "node:test";

import * as account from "./support/account.mjs";
import { until, useDesktop } from "./support/harness.mjs";

const ctx = useDesktop();

const press = (name, within) => account.press(ctx.session, name, within);
const type = (selector, text) => account.type(ctx.session, selector, text);
const hydrated = (selector) => account.hydrated(ctx.session, selector);
const text = (selector) =>
  ctx.session.execute(`return document.querySelector(arguments[0])?.innerText ?? ''`, selector);

test("a debt is added, edited, settled and deleted", async () => {
  await account.signIn(ctx.desktop, ctx.session, account.uniqueEmail("desktop-debts"));
  await until("the Debts link", () => hydrated('a[href*="/account/debts"]'));
  await ctx.session.execute(`document.querySelector('a[href*="/account/debts"]').click();`);
  await until("the empty list", async () => (await text("[data-view=debts]")).includes("No debts yet"));

  await press("Add debt", "[data-view=debts]");
  await until("the add dialog", () => hydrated("[data-dialog=debt] #debt-amount"));
  await type("#debt-amount", "25");
  await type("#debt-description", "Concert tickets");
  await type("#debt-person", "Sara");
  await press("Save", "[data-dialog=debt]");
  await until("the new row", async () => (await text("[data-group=active]")).includes("Concert tickets"));
  assert.match(await text("[data-group=active]"), /Sara[\s\S]*\$25\.00/);

  await press("Edit", "[data-group=active]");
  await until("the edit dialog", () => hydrated("[data-dialog=debt] #debt-amount"));
  assert.equal(await ctx.session.execute("return document.querySelector('#debt-amount').value"), "25");
  await type("#debt-amount", "30");
  await press("Save", "[data-dialog=debt]");
  await until("the edited amount", async () => (await text("[data-group=active]")).includes("$30.00"));

  await press("Change status", "[data-group=active]");
  await until("the settled group", async () => (await text("[data-group=settled]")).includes("Concert tickets"));

  await press("Delete", "[data-group=settled]");
  await until("the empty list again", async () => (await text("[data-view=debts]")).includes("No debts yet"));
});
