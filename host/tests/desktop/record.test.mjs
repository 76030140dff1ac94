// Recording asked for from outside the window, `quibra --record` (what the launcher's action and
// a key bound in the desktop's settings run), and the panel's own keys on Home, on WebKit's
// synthetic microphone. Needs the local backend at the address the site was built with, started
// with QUIBRA_AI_QUEUE=1 (as scripts/test-all does).
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import * as account from "./support/account.mjs";
import { hostBinary, repo, sleep, until, useDesktop } from "./support/harness.mjs";

const run = promisify(execFile);
const backendctl = path.join(repo, "local-backend/backendctl");
const queueTranscript = (text) => execFileSync(backendctl, ["queue-transcript", text], { stdio: "ignore" });

const WHY = "Sign in first to record an expense by voice.";
const HOME = "app://main/en/account";

const ctx = useDesktop({ session: false });
const execute = (script, ...args) => ctx.session.execute(script, ...args);
const stateOf = () => execute(`return document.querySelector('[data-voice-panel]')?.getAttribute('data-state') ?? null`);
const noticeOf = () => execute(`return document.querySelector('[data-sign-in-notice]')?.textContent ?? null`);
const clockSeconds = async () =>
  Number((await execute(`return document.querySelector('[data-voice-panel] [data-clock]')?.textContent ?? ''`)).slice(2, 4));
const recordRequests = () => ctx.desktop.home.log().match(/\[record\] recording requested$/gm)?.length ?? 0;
const openRequests = () => ctx.desktop.home.log().match(/\[deep-link\] open request: .*$/gm) ?? [];

async function recordingOnHome() {
  await until("Home", async () => (await ctx.session.url()) === HOME);
  await until("a running recording", async () => (await stateOf()) === "recording");
}

async function cancelWithEscape() {
  await ctx.session.pressKeys("\uE00C");
  await until("the panel at rest", async () => (await stateOf()) === "ready");
}

test("signed out, --record starts the app on the sign-in page, which says why", async () => {
  ctx.session = await ctx.desktop.session(["--record"]);
  await ctx.session.waitForPage();
  assert.equal(await until("the reason", noticeOf), WHY);
  assert.equal(await ctx.session.url(), "app://main/en/sign-in", "the reason leaves the address");
});

test("signed out, --record brings the running app from another page to sign-in, with why", async () => {
  await ctx.session.navigate("app://main/en/privacy/");
  await ctx.session.waitForPage();
  assert.equal(await ctx.desktop.runHost(["--record"]), 0);
  await until("sign-in", async () => (await ctx.session.url()) === "app://main/en/sign-in");
  assert.equal(await until("the reason", noticeOf), WHY);
});

test("signed in, --record brings the running app from another view to Home, recording", async () => {
  await ctx.session.navigate("app://main/en/sign-in/");
  await account.signIn(ctx.desktop, ctx.session, account.uniqueEmail("desktop-record"));
  await until("the voice panel", () => account.hydrated(ctx.session, "[data-voice-panel] button"));
  await until("the Stats link", () => account.hydrated(ctx.session, 'a[href*="/account/dashboard"]'));
  await ctx.session.click(await ctx.session.find('a[href*="/account/dashboard"]'));
  await until("Stats", async () => (await ctx.session.url()) === `${HOME}/dashboard`);

  assert.equal(await ctx.desktop.runHost(["--record"]), 0);
  await recordingOnHome();
  await until("the clock to run", async () => (await clockSeconds()) >= 1);

  // Once more while it records: the same recording goes on, and no request is left waiting.
  const before = await clockSeconds();
  assert.equal(await ctx.desktop.runHost(["--record"]), 0);
  await sleep(1500);
  assert.equal(await stateOf(), "recording");
  assert.ok((await clockSeconds()) > before, "the clock went on, it did not start again");
  assert.deepEqual(await ctx.session.invoke("take_record_request"), { ok: true, value: false });
  await cancelWithEscape();
});

test("no quibra:// address starts a recording, from the command line or a link", async () => {
  await until("the panel at rest", async () => (await stateOf()) === "ready");
  const asked = recordRequests();
  const installer = path.join(path.dirname(hostBinary), "install-desktop-entry");
  await run(installer, [hostBinary], { env: ctx.desktop.env });
  const addresses = [
    "quibra://record",
    "quibra:--record",
    "quibra://auth/callback?record=1",
    "quibra://auth/callback?reason=record#record",
    "quibra://record?--record",
  ];
  for (const address of addresses) {
    const before = openRequests().length;
    assert.equal(await ctx.desktop.runHost([address]), 0, address);
    await until(`the open request of ${address}`, () => openRequests().length > before);
  }
  // As a web page's link reaches the app: through the launcher entry.
  const before = openRequests().length;
  await run("gio", ["open", "quibra:--record"], { env: ctx.desktop.env });
  await until("the link's open request", () => openRequests().length > before);

  await sleep(1000);
  assert.equal(await stateOf(), "ready");
  assert.equal(await ctx.session.url(), HOME);
  assert.deepEqual(await ctx.session.invoke("take_record_request"), { ok: true, value: false });
  assert.equal(recordRequests(), asked, "the host never heard a request to record");
});

test("R starts and finishes a recording on Home, Escape cancels it, and neither acts in a text field", async () => {
  const searchValue = () => execute(`return document.querySelector('[data-search=expenses]').value`);
  const search = await ctx.session.find("[data-search=expenses]");
  // Typed into the search field, R is a letter of the search.
  await ctx.session.command("POST", `/element/${search}/value`, { text: "r" });
  assert.equal(await searchValue(), "r");
  assert.equal(await stateOf(), "ready");

  await execute(`document.activeElement.blur()`);
  await ctx.session.pressKeys("r");
  await until("a running recording", async () => (await stateOf()) === "recording");
  // While it records, the field still takes R and Escape as its own: the first Escape empties
  // the search, the second meets an empty field.
  await ctx.session.command("POST", `/element/${search}/value`, { text: "r" });
  await ctx.session.pressKeys("\uE00C", "\uE00C");
  assert.equal(await searchValue(), "");
  assert.equal(await stateOf(), "recording");
  await execute(`document.activeElement.blur()`);
  await cancelWithEscape();

  await execute(
    `window.__states = [];
     new MutationObserver(() => window.__states.push(document.querySelector('[data-voice-panel]').dataset.state))
       .observe(document.querySelector('[data-voice-panel]'), { attributes: true, attributeFilter: ['data-state'] });`,
  );
  queueTranscript("nothing to add");
  await ctx.session.pressKeys("r");
  await until("a running recording", async () => (await stateOf()) === "recording");
  await until("two seconds of it", async () => (await clockSeconds()) >= 2);
  await ctx.session.pressKeys("r");
  await until("the panel back at rest", async () => (await stateOf()) === "ready", { timeout: 30000 });
  assert.deepEqual(await execute("return window.__states"), ["recording", "processing", "ready"], "sent, not cancelled");
});

test("signed in, --record starts the app on Home, recording", async () => {
  await ctx.session.close(); // closes the window, which ends the host
  await until("the host to end", () => ctx.desktop.home.log().match(/exiting with status 0/g)?.length >= 1);
  await until("the instance socket to go", () =>
    !fs.existsSync(path.join(ctx.desktop.home.dirs.XDG_RUNTIME_DIR, "com.quibra.desktop", "instance")),
  );
  ctx.session = await ctx.desktop.session(["--record"]);
  await recordingOnHome();
  await cancelWithEscape();
});
