// Adding, editing and deleting an expense on Home inside the real host, signed in through an
// e-mailed link. Needs the local backend at the address the site was built with.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, repo, until } from "./support/harness.mjs";

const settings = JSON.parse(fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));
const backend = settings.backendUrl;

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

const uniqueEmail = (tag) => `${tag}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 7)}@example.com`;

// A control answers once the page has hydrated.
const hydrated = (selector) =>
  session.execute(
    `const el = document.querySelector(arguments[0]);
     return !!el && Object.keys(el).some((k) => k.startsWith('__reactProps'));`,
    selector,
  );

async function signIn(email) {
  await until("the sign-in form", () => hydrated("input[type=email]"));
  const field = await session.find("input[type=email]");
  await session.command("POST", `/element/${field}/value`, { text: email });
  await session.click(await session.find("button[type=submit]"));
  const mail = await until("the mail", async () => {
    const mails = await (await fetch(`${backend}/mailbox.json`)).json();
    return mails.filter((m) => m.to === email).at(-1);
  });
  const answer = await fetch(mail.link, { redirect: "manual" });
  assert.equal(await desktop.runHost([answer.headers.get("location")]), 0);
  await until("Home", async () => (await session.url()) === "app://main/en/account");
}

const buttonNamed = (name) =>
  session.execute(
    `return [...document.querySelectorAll('button')].some((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0] && !b.disabled);`,
    name,
  );

async function press(name, within = "body") {
  await until(`the ${name} button`, () => buttonNamed(name));
  await session.execute(
    `[...document.querySelector(arguments[1]).querySelectorAll('button')]
       .find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0]).click();`,
    name,
    within,
  );
}

async function type(selector, text) {
  const field = await session.find(selector);
  await session.command("POST", `/element/${field}/clear`, {});
  await session.command("POST", `/element/${field}/value`, { text });
}

const tableText = () =>
  session.execute(`return document.querySelector('[data-section=recent-expenses]')?.innerText ?? ''`);
const totalSpent = () =>
  session.execute(`return document.querySelector('[data-card=total-spent] [data-value]')?.textContent ?? ''`);

test("an expense is added, edited and deleted on Home", async () => {
  await signIn(uniqueEmail("desktop-home"));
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
