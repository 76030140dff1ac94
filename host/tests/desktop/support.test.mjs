// The Support page's form inside the real host: its embedded pages have no server behind them,
// so the message goes to the site address of the build settings, here the local backend.
// Needs the local backend at that address.
import assert from "node:assert/strict";
import { once } from "node:events";
import http from "node:http";
import { after, before, test } from "node:test";

import * as account from "./support/account.mjs";
import { Desktop, until } from "./support/harness.mjs";

let desktop;
let session;
let failing;
let failure = "500";
let failed = 0;

// A site that fails on purpose: 500, or a connection closed without an answer.
function startFailingSite() {
  const server = http.createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
    res.setHeader("Access-Control-Allow-Headers", "content-type");
    res.setHeader("Access-Control-Allow-Methods", "POST");
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    failed++;
    if (failure === "drop") return req.socket.destroy();
    res.writeHead(500, { "content-type": "application/json" }).end("{}");
  });
  server.listen(0, "127.0.0.1");
  return server;
}

before(async () => {
  failing = startFailingSite();
  await once(failing, "listening");
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
});

after(async () => {
  await session?.close();
  await desktop?.stop();
  failing?.close();
});

const formState = () =>
  session.execute(
    `return document.querySelector('[data-support-form]')?.dataset.supportForm`,
  );
const fieldValue = (selector) =>
  session.execute(
    `return document.querySelector(arguments[0]).value`,
    selector,
  );

// Sends the next support requests of the page to the failing site (null: to the real one again).
const sendSupportTo = (address) =>
  session.execute(
    `const real = window.__realFetch ?? window.fetch;
     window.__realFetch = real;
     const to = arguments[0];
     window.fetch = (input, init) =>
       real(to && String(input).endsWith('/api/support') ? to + '/api/support' : input, init);`,
    address,
  );

async function press(name) {
  await account.press(session, name, "form");
}

test("the support form ends in its error on a 500 and a lost connection, and reaches the backend's mailbox", async () => {
  await session.navigate("app://main/en/support/");
  await session.waitForPage();
  await until("the form", () => account.hydrated(session, "#support-message"));
  const from = account.uniqueEmail("desktop-support");
  await account.type(session, "#support-name", " Ada ");
  await account.type(session, "#support-email", from);
  await account.type(session, "#support-message", "The app does not open.");

  await sendSupportTo(`http://127.0.0.1:${failing.address().port}`);
  for (const [n, kind] of ["500", "drop"].entries()) {
    failure = kind;
    await press("Send message");
    await until(
      `the error after ${kind}`,
      async () => failed === n + 1 && (await formState()) === "error",
    );
    assert.equal(
      await session.execute(
        `return document.querySelector('[role=alert]').textContent`,
      ),
      "Something went wrong. Please try again or email us directly.",
    );
    assert.equal(
      await fieldValue("#support-message"),
      "The app does not open.",
    );
  }

  await sendSupportTo(null);
  await press("Send message");
  await until("the thanks", async () => (await formState()) === "sent");
  const mail = await until("the message in the mailbox", async () => {
    const mails = await (
      await fetch(
        `${account.backend}/mailbox.json?to=${account.settings.supportAddress}`,
      )
    ).json();
    return mails.find((m) => m.link === `mailto:${from}`);
  });
  assert.equal(mail.subject, "Support request from  Ada ");
  assert.match(mail.html, /The app does not open\./);
});
