// Signing in inside the real host with an e-mailed link, completed through quibra:// open requests.
// Needs the local backend at the address the site was built with.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, installRecordingBrowser, repo, sleep, until } from "./support/harness.mjs";

const settings = JSON.parse(fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));
const backend = settings.backendUrl;
const sessionKey = `sb-${new URL(backend).hostname.split(".")[0]}-auth-token`;

let desktop;
let session;
let browser;

before(async () => {
  desktop = await Desktop.start();
  browser = installRecordingBrowser(desktop.home);
});

after(async () => {
  await session?.close();
  await desktop?.stop();
});

const uniqueEmail = (tag) => `${tag}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 7)}@example.com`;

// The sign-in form answers once the page has hydrated.
const formReady = () =>
  session.execute(`const field = document.querySelector('input[type=email]');
    return !!field && Object.keys(field).some((k) => k.startsWith('__reactProps'));`);

async function requestLink(email) {
  await until("the sign-in form", formReady);
  const field = await session.find("input[type=email]");
  await session.command("POST", `/element/${field}/value`, { text: email });
  await session.click(await session.find("button[type=submit]"));
  await until("the link-sent card", async () => (await session.execute("return document.querySelector('h1')?.textContent")) === "Check your email");
  assert.ok(await session.execute(`return localStorage.getItem('${sessionKey}-code-verifier')`), "the verifier waits in web storage");
}

/** The quibra:// address the service sends the system browser to when the mailed link is opened. */
async function callbackFor(email) {
  const mail = await until("the mail", async () => {
    const mails = await (await fetch(`${backend}/mailbox.json`)).json();
    return mails.filter((m) => m.to === email).at(-1);
  });
  const answer = await fetch(mail.link, { redirect: "manual" });
  const location = answer.headers.get("location") ?? "";
  assert.match(location, /^quibra:\/\/auth\/callback\?code=/);
  return location;
}

const atHome = async () => (await session.url()) === "app://main/en/account";
const storedEmail = () => session.execute(`return JSON.parse(localStorage.getItem('${sessionKey}') ?? 'null')?.user?.email ?? null`);

test("Google opens its authorize address in the system browser and the window stays on sign-in", async () => {
  session = await desktop.session();
  await until("the sign-in form", formReady);
  await session.execute(
    "[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Continue with Google')).click()",
  );
  const [opened] = await until("the system browser", () => browser.opened().length && browser.opened());
  assert.match(
    opened,
    new RegExp(`^${backend.replace(/[.]/g, "\\.")}/auth/v1/authorize\\?provider=google&redirect_to=quibra%3A%2F%2Fauth%2Fcallback&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=s256&access_type=offline&prompt=consent&skip_http_redirect=true$`),
  );
  assert.equal(await session.url(), "app://main/en/sign-in/");
  googleAddress = opened;
});

let googleAddress;

/** What the system browser does with the authorize address: the provider's page, then its decision. */
async function decide(authorizeAddress, decision, email) {
  const page = await (await fetch(authorizeAddress)).text();
  const flow = /name="flow" value="([^"]+)"/.exec(page)?.[1];
  assert.ok(flow, "the provider's page carries its flow");
  const answer = await fetch(`${backend}/auth/v1/authorize/decision`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ flow, decision, email, name: "Desk Top" }).toString(),
    redirect: "manual",
  });
  return answer.headers.get("location") ?? "";
}

test("a declined Google sign-in comes back as an error: the sign-in view shows the failure and drops the query", async () => {
  // A "check your email" card is showing when the failure arrives.
  await requestLink(uniqueEmail("desktop-declined"));
  const callback = await decide(googleAddress, "decline", "");
  assert.match(callback, /^quibra:\/\/auth\/callback\?error=access_denied/);
  assert.equal(await desktop.runHost([callback]), 0);
  await until("the failure message", async () =>
    (await session.execute("return document.querySelector('[role=alert]')?.textContent")) === "Sign-in failed. Please request a new link.",
  );
  assert.equal(await session.url(), "app://main/en/sign-in");
});

test("an accepted Google sign-in completed by a second start ends on Home", async () => {
  await session.navigate("app://main/en/sign-in/");
  await until("the sign-in form", formReady);
  await session.execute(
    "[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Continue with Google')).click()",
  );
  const address = await until("the system browser again", () => browser.opened().length > 1 && browser.opened().at(-1));
  const email = uniqueEmail("desktop-google");
  const callback = await decide(address, "continue", email);
  assert.match(callback, /^quibra:\/\/auth\/callback\?code=/);
  assert.equal(await desktop.runHost([callback]), 0);
  await until("Home", atHome);
  assert.equal(await storedEmail(), email);
  await session.execute("localStorage.clear()");
});

test("a link completed by a second start ends signed in on /en/account", async () => {
  await session.navigate("app://main/en/sign-in/");
  const email = uniqueEmail("desktop-event");
  await requestLink(email);
  const callback = await callbackFor(email);
  assert.equal(await desktop.runHost([callback]), 0, "the second start hands over its URL and exits");
  await until("Home", atHome);
  assert.equal(await storedEmail(), email);
  assert.equal(await session.execute(`return localStorage.getItem('${sessionKey}-code-verifier')`), null);
});

let firstRequest;

test("a start with the callback as its first open request signs in too", async () => {
  await session.execute("localStorage.clear()");
  await session.navigate("app://main/en/sign-in/");
  const email = uniqueEmail("desktop-startup");
  await requestLink(email);
  firstRequest = await callbackFor(email);
  const exits = () => desktop.home.log().split("exiting with status 0").length;
  const before = exits();
  await session.close();
  await until("the host to end", () => exits() > before);

  session = await desktop.session([firstRequest]);
  await until("Home", atHome);
  assert.equal(await storedEmail(), email);
});

test("the same URL delivered again is handled once", async () => {
  await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__moves = [];
    for (const name of ['pushState', 'replaceState']) {
      const original = history[name].bind(history);
      history[name] = (state, unused, url) => { window.__moves.push(String(url)); original(state, unused, url); };
    }
    window.__failures = [];
    const report = console.error.bind(console);
    console.error = (...args) => { window.__failures.push(String(args[0])); report(...args); };
    window.__received = 0;
    const host = window.__QUIBRA_HOST__;
    const handler = host.transformCallback(() => window.__received++);
    host.invoke("plugin:event|listen", { event: "deep-link://new-url", target: { kind: "Any" }, handler }).then(done);`);
  assert.equal(await desktop.runHost([firstRequest]), 0);
  await until("the event", () => session.execute("return window.__received"));
  await sleep(1500);
  assert.deepEqual(await session.execute("return [window.__moves, window.__failures]"), [[], []]);
  assert.ok(await atHome());
});

test("a page loaded anew stays where it points and does not replay the last URL", async () => {
  const before = await session.execute(`return localStorage.getItem('${sessionKey}')`);
  for (const [address, title] of [
    ["app://main/en/account/debts/", "Debts"],
    ["app://main/ar/account/dashboard/", "الإحصائيات"],
  ]) {
    await session.navigate(address);
    const shown = () => session.execute("return document.querySelector('h1')?.textContent ?? null");
    await until(`the view at ${address}`, async () => (await shown()) === title);
    await session.execute("location.reload()");
    await sleep(1500);
    await until(`the view at ${address} again`, async () => (await shown()) === title);
    assert.equal(await session.url(), address);
  }
  assert.equal(await session.execute(`return localStorage.getItem('${sessionKey}')`), before);
  assert.ok(await storedEmail(), "the session is still there");
});
