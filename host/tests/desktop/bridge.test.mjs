import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { once } from "node:events";
import { after, test } from "node:test";

import { useDesktop, installRecordingBrowser, repo, until } from "./support/harness.mjs";

let browser;
let foreign; // pages of another origin, on loopback
const reports = []; // what a framed foreign page managed to do

const ctx = useDesktop({
  setup: async (desktop) => {
    browser = installRecordingBrowser(desktop.home);
    foreign = http.createServer((request, response) => {
      if (request.url === "/report") {
        let body = "";
        request.on("data", (chunk) => (body += chunk));
        request.on("end", () => {
          reports.push(JSON.parse(body));
          response.end();
        });
        return;
      }
      response.writeHead(200, { "content-type": "text/html" });
      if (request.url.startsWith("/frame")) {
        // Calls the host with whatever key it was given, claiming the views' origin.
        response.end(`<!doctype html><title>framed</title><script>
          const report = (r) => fetch("/report", { method: "POST", body: JSON.stringify(r) });
          const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quibra;
          const key = new URLSearchParams(location.search).get("key");
          if (!port) report({ reached: false });
          else port.postMessage(JSON.stringify({ cmd: "plugin:app|version", args: {}, nonce: key, origin: "app://main" }))
            .then((value) => report({ ok: true, value }), (error) => report({ ok: false, error: String(error) }));
        </script>`);
        return;
      }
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
    ["plugin:updater|download_and_install", { rid: 999 }, { ok: false, error: "invalid arguments: no update offer with that rid" }],
    // Granted but not offered: the same text as any unknown command.
    ["plugin:menu|new", {}, { ok: false, error: "Command plugin:menu|new not found" }],
    // A NUL in the name does not cut the text short.
    ["plugin:app|version\u0000x", {}, { ok: false, error: "Command plugin:app|version\\u0000x not found" }],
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

test("a page from another origin gets no bridge and can call nothing", async () => {
  const address = `http://127.0.0.1:${foreign.address().port}/`;
  await ctx.session.navigate(address);
  await until("the foreign page", async () => (await ctx.session.title()) === "elsewhere");
  assert.deepEqual(
    await ctx.session.execute(
      "return [typeof window.__QUIBRA_HOST__, typeof window.__QUIBRA_DESKTOP__, typeof window.webkit?.messageHandlers?.quibra]",
    ),
    ["undefined", "undefined", "undefined"],
  );
});

test("a frame of another origin inside the views' page is not loaded and calls nothing", async () => {
  // Whatever key a foreign top-level page could read from the bridge, the frame is given.
  await ctx.session.navigate(`http://127.0.0.1:${foreign.address().port}/`);
  await until("the foreign page", async () => (await ctx.session.title()) === "elsewhere");
  const stolen = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const host = window.__QUIBRA_HOST__;
    if (!host) return done("");
    const stringify = JSON.stringify;
    JSON.stringify = function (value) {
      if (value && value.nonce) done(value.nonce);
      return stringify.apply(this, arguments);
    };
    host.invoke("plugin:app|version").catch(() => {});
    setTimeout(() => done(""), 1000);`);

  await backHome();
  const frame = `http://127.0.0.1:${foreign.address().port}/frame?key=${encodeURIComponent(stolen)}`;
  await ctx.session.execute(
    `const f = document.createElement("iframe"); f.src = arguments[0]; document.body.append(f);`,
    frame,
  );
  await until("the frame's fate", () => reports.length > 0 || /\[WARN\]\[host\] frame refused: /.test(ctx.desktop.home.log()));
  await new Promise((resolve) => setTimeout(resolve, 500)); // a report already on its way
  assert.deepEqual(reports, [], "the framed page never ran");
  assert.match(ctx.desktop.home.log(), /frame refused: http:\/\/127\.0\.0\.1:\d+\/frame\?key=(<redacted>)?$/m);
  assert.equal(await ctx.session.url(), "app://main/en/sign-in/");
});

test("page code cannot reach the host but through the bridge, which reports the true origin", async () => {
  await backHome();
  assert.equal(await ctx.session.execute("return typeof window.webkit?.messageHandlers?.quibra"), "undefined");
  // A forged request event carries no origin of its own: the port script adds the frame's.
  const answer = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    addEventListener("quibra:answer", (e) => { const a = JSON.parse(e.detail); if (a.call === 7e9) done(a); });
    dispatchEvent(new CustomEvent("quibra:invoke", { detail: JSON.stringify({ call: 7e9, cmd: "plugin:app|name", args: {}, origin: "https://evil.example" }) }));`);
  assert.deepEqual(answer, { call: 7e9, ok: true, value: "Quibra" });
});
