// Steps through the signed-in views of the real host: sign-in by an e-mailed link, buttons
// found by their names, typing into fields. Needs the local backend at the address the site
// was built with.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { repo, until } from "./harness.mjs";

export const settings = JSON.parse(fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));
export const backend = settings.backendUrl;

export const uniqueEmail = (tag) =>
  `${tag}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 7)}@example.com`;

// A control answers once the page has hydrated.
export const hydrated = (session, selector) =>
  session.execute(
    `const el = document.querySelector(arguments[0]);
     return !!el && Object.keys(el).some((k) => k.startsWith('__reactProps'));`,
    selector,
  );

/** Signs in through the sign-in view and the e-mailed link handed to the host; ends on Home. */
export async function signIn(desktop, session, email) {
  await until("the sign-in form", () => hydrated(session, "input[type=email]"));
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

const buttonNamed = (session, name, within) =>
  session.execute(
    `return [...(document.querySelector(arguments[1])?.querySelectorAll('button') ?? [])]
       .some((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0] && !b.disabled);`,
    name,
    within,
  );

/** Clicks the enabled button of that name (its label, else its text) once there is one. */
export async function press(session, name, within = "body") {
  await until(`the ${name} button`, () => buttonNamed(session, name, within));
  await session.execute(
    `[...document.querySelector(arguments[1]).querySelectorAll('button')]
       .find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0]).click();`,
    name,
    within,
  );
}

export async function type(session, selector, text) {
  const field = await session.find(selector);
  await session.command("POST", `/element/${field}/clear`, {});
  await session.command("POST", `/element/${field}/value`, { text });
}

/**
 * Fixes the page's "now" at an instant. The views read the clock through Date, and moving
 * between views keeps the page, so the fixed clock holds until a reload.
 */
export const fixClock = (session, instant) =>
  session.execute(
    `const fixed = arguments[0];
     const RealDate = Date;
     class FixedDate extends RealDate {
       constructor(...args) { if (args.length) super(...args); else super(fixed); }
       static now() { return fixed; }
     }
     window.Date = FixedDate;`,
    instant,
  );
