// Steps through the signed-in views of the real host: sign-in by an e-mailed link, buttons
// found by their names, typing into fields. Needs the local backend at the address the site
// was built with.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { repo, until } from "./harness.mjs";

export const settings = JSON.parse(
  fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"),
);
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
export async function signIn(desktop, session, email, { homeTimeout } = {}) {
  const mailsTo = async () =>
    (await (await fetch(`${backend}/mailbox.json`)).json()).filter(
      (m) => m.to === email,
    );
  // An earlier sign-in's link may be in the mailbox already; this one's is the one after it.
  const earlier = (await mailsTo()).length;
  await until("the sign-in form", () => hydrated(session, "input[type=email]"));
  const field = await session.find("input[type=email]");
  await session.command("POST", `/element/${field}/value`, { text: email });
  await session.click(await session.find("button[type=submit]"));
  const mail = await until("the mail", async () => (await mailsTo())[earlier]);
  const answer = await fetch(mail.link, { redirect: "manual" });
  assert.equal(await desktop.runHost([answer.headers.get("location")]), 0);
  let url;
  try {
    await until(
      "Home",
      async () => (url = await session.url()) === "app://main/en/account",
      { timeout: homeTimeout },
    );
  } catch (error) {
    throw new Error(`${error.message}; the page is at ${url}`);
  }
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
     window.Date = FixedDate;
     // Views that show "today" look at the clock again when the window comes back.
     window.dispatchEvent(new Event("focus"));`,
    instant,
  );

/** Adds expenses as the signed-in user, through the backend's REST interface. */
export async function addExpenses(session, rows) {
  const { token, userId } = await sessionRecord(session);
  const response = await fetch(`${backend}/rest/v1/expenses`, {
    method: "POST",
    headers: {
      apikey: settings.publishableKey,
      authorization: `Bearer ${token}`,
      "content-type": "application/json",
    },
    body: JSON.stringify(rows.map((row) => ({ user_id: userId, ...row }))),
  });
  assert.ok(response.ok, `arranging expenses failed: ${response.status}`);
}

/** The signed-in user's id and access token, as the views keep them. */
export const sessionRecord = (session) =>
  session.execute(`
    for (const key of Object.keys(localStorage)) {
      try {
        const record = JSON.parse(localStorage.getItem(key));
        if (record?.access_token) return { token: record.access_token, userId: record.user.id };
      } catch {}
    }
    return null;`);

/**
 * Waits until the voice panel's clock shows `seconds`, then presses "Finish" as a person
 * watching it would; at the 30 s limit the panel stops by itself and nothing is pressed. A clock
 * that jumps a second on a loaded machine is pressed on the second it shows next.
 */
export const finishAt = (session, seconds) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const [wanted, isLimit] = arguments;
     const finish = () => {
       const shown = document.querySelector('[data-voice-panel] [data-clock]')?.textContent ?? '';
       const at = /^0:(\\d\\d) \\/ 0:30$/.exec(shown);
       if (!at || Number(at[1]) < wanted) return false;
       if (!isLimit)
         [...document.querySelectorAll('[data-voice-panel] button')].find((b) => b.textContent.trim() === 'Finish').click();
       return true;
     };
     if (finish()) return done();
     const watch = new MutationObserver(() => { if (finish()) { watch.disconnect(); done(); } });
     watch.observe(document.querySelector('[data-voice-panel]'), { subtree: true, childList: true, characterData: true });`,
    seconds,
    seconds === 30,
  );
