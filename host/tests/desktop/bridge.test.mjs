import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { once } from "node:events";
import { after, test } from "node:test";

import { useDesktop, installRecordingBrowser, repo, until } from "./support/harness.mjs";

let browser;
let foreign; // a page of another origin, on loopback

const ctx = useDesktop({
  setup: async (desktop) => {
    browser = installRecordingBrowser(desktop.home);
    foreign = http.createServer((request, response) => {
      response.writeHead(200, { "content-type": "text/html" });
      response.end("<!doctype html><title>elsewhere</title><p>another origin</p>");
    });
    foreign.listen(0, "127.0.0.1");
    await once(foreign, "listening");
  },
});

after(() => foreign?.close());

async function backHome() {
  if ((await ctx.session.url()) !== "app://main/en/sign-in/") await ctx.session.navigate("app://main/en/sign-in/");
}

test("the bridge is in place before page scripts and answers commands", async () => {
  await backHome();
  assert.equal(await ctx.session.execute("return window.__QUIBRA_DESKTOP__"), true);
  const cases = [
    ["plugin:app|version", {}, { ok: true, value: fs.readFileSync(path.join(repo, "VERSION"), "utf8").trim() }],
    ["plugin:app|name", {}, { ok: true, value: "Quibra" }],
    ["get_startup_deeplink", {}, { ok: true, value: null }],
    ["plugin:deep-link|get_current", {}, { ok: true, value: null }],
    ["plugin:shell|execute", { program: "sh", args: ["-c", "true"] }, { ok: false, error: "Command plugin:shell|execute not allowed by ACL" }],
    ["plugin:fs|read_file", {}, { ok: false, error: "Command plugin:fs|read_file not found" }],
    ["plugin:updater|check", {}, { ok: false, error: "updater not available yet" }],
    ["plugin:shell|open", { path: "file:///etc/passwd" }, { ok: false, error: "refused to open the address: only mailto:, tel:, http and https addresses are opened" }],
    ["plugin:shell|open", { path: "https://-x.example" }, { ok: false, error: "refused to open the address: only mailto:, tel:, http and https addresses are opened" }],
  ];
  for (const [cmd, args, expected] of cases) assert.deepEqual(await ctx.session.invoke(cmd, args), expected, cmd);
  assert.deepEqual(browser.opened(), [], "refused addresses are never opened");
});

test("events reach listening pages until they unlisten", async () => {
  await backHome();
  const seen = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const host = window.__QUIBRA_HOST__;
    const got = [];
    const handler = host.transformCallback((message) => got.push(message));
    (async () => {
      const eventId = await host.invoke("plugin:event|listen", { event: "probe", target: { kind: "Any" }, handler });
      await host.invoke("plugin:event|emit", { event: "probe", payload: { n: 1 } });
      await host.invoke("plugin:event|unlisten", { event: "probe", eventId });
      await host.invoke("plugin:event|emit", { event: "probe", payload: { n: 2 } });
      setTimeout(() => done({ eventId, got }), 300);
    })().catch((e) => done({ error: String(e) }));`);
  assert.equal(typeof seen.eventId, "number");
  assert.deepEqual(seen.got, [{ event: "probe", id: seen.eventId, payload: { n: 1 } }]);
});

test("a _blank web link goes to the system handler; a plain link navigates in the window", async () => {
  await backHome();
  const addLink = (id, href, target) =>
    ctx.session.execute(
      `const a = document.createElement("a");
       a.id = arguments[0]; a.href = arguments[1]; a.textContent = arguments[0];
       if (arguments[2]) a.target = arguments[2];
       a.style = "position:fixed;top:40px;left:40px;z-index:99999;font-size:40px;background:#fff";
       document.body.append(a);`,
      id,
      href,
      target,
    );
  await addLink("outside", "https://example.org/path?x=1", "_blank");
  await ctx.session.click(await ctx.session.find("#outside"));
  await until("the recording browser", () => browser.opened().length === 1);
  assert.deepEqual(browser.opened(), ["https://example.org/path?x=1"]);
  assert.equal(await ctx.session.url(), "app://main/en/sign-in/");

  await ctx.session.execute("document.getElementById('outside').remove()");
  await addLink("inside", "/fr/", null);
  await ctx.session.click(await ctx.session.find("#inside"));
  await until("the French page", async () => (await ctx.session.url()) === "app://main/fr/");
  assert.deepEqual(browser.opened(), ["https://example.org/path?x=1"], "nothing more was opened");
});

test("a page from another origin can call nothing", async () => {
  const address = `http://127.0.0.1:${foreign.address().port}/`;
  await ctx.session.navigate(address);
  await until("the foreign page", async () => (await ctx.session.title()) === "elsewhere");
  assert.deepEqual(await ctx.session.invoke("get_startup_deeplink"), {
    ok: false,
    error: "Command get_startup_deeplink not allowed by ACL",
  });
  // Going around the page script does not help either.
  const direct = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.webkit.messageHandlers.quibra.postMessage(JSON.stringify({ cmd: "plugin:app|version", args: {} }))
      .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e && e.message || e) }));`);
  assert.equal(direct.ok, false);
  assert.match(direct.e, /not allowed by ACL/);
});
