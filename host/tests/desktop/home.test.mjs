// Adding, editing and deleting an expense on Home inside the real host, signed in through an
// e-mailed link. Needs the local backend at the address the site was built with.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import * as account from "./support/account.mjs";
import { Desktop, until } from "./support/harness.mjs";

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
});

after(async () => {
  await session?.close();
  await desktop?.stop();
});

const press = (name, within) => account.press(session, name, within);
const type = (selector, text) => account.type(session, selector, text);
const hydrated = (selector) => account.hydrated(session, selector);

const tableText = () =>
  session.execute(`return document.querySelector('[data-section=recent-expenses]')?.innerText ?? ''`);
const totalSpent = () =>
  session.execute(`return document.querySelector('[data-card=total-spent] [data-value]')?.textContent ?? ''`);

test("an expense is added, edited and deleted on Home", async () => {
  await account.signIn(desktop, session, account.uniqueEmail("desktop-home"));
  await until("Home's table", async () => (await tableText()).includes("No expenses yet"));

  await press("Add manually");
  await until("the add dialog", () => hydrated("[data-dialog=add-expense] #expense-amount"));
  await type("#expense-amount", "42.5");
  await type("#expense-item", "Desk lamp");
  await press("Save expense", "[data-dialog=add-expense]");
  await until("the new row", async () => (await tableText()).includes("Desk lamp"));
  assert.match(await tableText(), /42\.50 USD/);
  assert.equal(await totalSpent(), "$42.50");

  await press("Edit", "[data-section=recent-expenses]");
  await until("the edit dialog", () => hydrated("[data-dialog=edit-expense] #expense-amount"));
  assert.equal(await session.execute("return document.querySelector('#expense-amount').value"), "42.5");
  await type("#expense-amount", "40");
  await press("Update expense", "[data-dialog=edit-expense]");
  await until("the updated total", async () => (await totalSpent()) === "$40.00");

  await press("Delete", "[data-section=recent-expenses]");
  await until("the confirmation", () => hydrated("[data-dialog=delete-expense]"));
  assert.match(
    await session.execute("return document.querySelector('[data-dialog=delete-expense]').innerText"),
    /Desk lamp[\s\S]*40\.00 USD — \d{2}\/\d{2}\/\d{4}/,
  );
  await press("Delete", "[data-dialog=delete-expense]");
  await until("the empty table", async () => (await tableText()).includes("No expenses yet"));
  assert.equal(await totalSpent(), "$0.00");
});
