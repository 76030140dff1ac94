import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { useDesktop, hostBinary, until } from "./support/harness.mjs";

const run = promisify(execFile);

const ctx = useDesktop({ session: false });


test("a URL given at first start waits in get_startup_deeplink, and the log hides its code", async () => {
  const first = "quibra://auth/callback?code=first-secret-code";
  ctx.session = await ctx.desktop.session([first]);
  await ctx.session.waitForPage();
  assert.deepEqual(await ctx.session.invoke("get_startup_deeplink"), { ok: true, value: [first] });
  assert.deepEqual(await ctx.session.invoke("plugin:deep-link|get_current"), { ok: true, value: [first] });
  const log = ctx.desktop.home.log();
  assert.match(log, /\[INFO\]\[deep-link\] open request: quibra:\/\/auth\/callback\?code=<redacted>$/m);
  assert.ok(!log.includes("first-secret-code"), "the code is not in the log");
});

test("a second start hands its URL to the running host as an event and exits", async () => {
  await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__received = [];
    const host = window.__QUIBRA_HOST__;
    const handler = host.transformCallback((message) => window.__received.push(message));
    host.invoke("plugin:event|listen", { event: "deep-link://new-url", target: { kind: "Any" }, handler }).then(done);`);

  const second = "quibra://auth/callback?code=x";
  assert.equal(await ctx.desktop.runHost([second]), 0, "the second start exits with status 0");

  const received = await until("the event", () => ctx.session.execute("return window.__received.length && window.__received"));
  assert.equal(received.length, 1);
  assert.equal(received[0].event, "deep-link://new-url");
  assert.deepEqual(received[0].payload, [second]);
  assert.deepEqual(await ctx.session.invoke("get_startup_deeplink"), { ok: true, value: [second] });
  assert.ok(!ctx.desktop.home.log().includes("code=x"), "the code is not in the log");
});

test("the installed desktop entry routes quibra:// links to the running host", async () => {
  const installer = path.join(path.dirname(hostBinary), "install-desktop-entry");
  await run(installer, [hostBinary], { env: ctx.desktop.env });
  const entry = fs.readFileSync(path.join(ctx.desktop.home.dirs.XDG_DATA_HOME, "applications", "quibra.desktop"), "utf8");
  assert.match(entry, /^MimeType=x-scheme-handler\/quibra;$/m);
  assert.match(entry, /^Exec=.* %u$/m);

  const link = "quibra://auth/callback?code=from-the-browser";
  await run("gio", ["open", link], { env: ctx.desktop.env });
  await until("the event", () => ctx.session.execute("return window.__received.length === 2 && window.__received"));
  assert.deepEqual((await ctx.session.execute("return window.__received"))[1].payload, [link]);
  assert.deepEqual(await ctx.session.invoke("get_startup_deeplink"), { ok: true, value: [link] });
});
