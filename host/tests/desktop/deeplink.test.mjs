import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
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

// The URLs of the next deep-link event the page receives.
async function nextEvent(session, before) {
  const received = await until("the event", () =>
    session.execute("return window.__received.length > arguments[0] && window.__received", before),
  );
  return received[before].payload;
}

test("handed-over URLs arrive whole, serialised, and without what does not parse", async () => {
  const cases = [
    // A line feed inside one argument: still one URL, and the line feed is no part of a URL.
    [["quibra://auth/callback?code=a\nquibra://auth/callback?code=b"], ["quibra://auth/callback?code=aquibra://auth/callback?code=b"]],
    // One code in two spellings is one URL; text that does not parse is dropped.
    [["QUIBRA://auth/callback?code=X", "quibra://a b/c", "quibra://[::1"], ["quibra://auth/callback?code=X"]],
    // Well past the old 64 KiB line limit.
    [[`quibra://auth/callback#access_token=${"t".repeat(100 * 1024)}`], [`quibra://auth/callback#access_token=${"t".repeat(100 * 1024)}`]],
  ];
  for (const [args, expected] of cases) {
    const before = await ctx.session.execute("return window.__received.length");
    assert.equal(await ctx.desktop.runHost(args), 0, JSON.stringify(args).slice(0, 80));
    assert.deepEqual(await nextEvent(ctx.session, before), expected);
    assert.deepEqual(await ctx.session.invoke("get_startup_deeplink"), { ok: true, value: expected });
  }
  assert.match(ctx.desktop.home.log(), /\[WARN\]\[deep-link\] dropped a URL that does not parse as a quibra: URL: quibra:\/\/\[::1$/m);
});

test("URLs past the hand-off limit fail the second start and reach nobody", async () => {
  const before = await ctx.session.execute("return window.__received.length");
  const chunk = `quibra://auth/callback#t=${"x".repeat(120 * 1024)}`;
  const status = await ctx.desktop.runHost(Array(9).fill(chunk));
  assert.notEqual(status, 0, "the refused start says so");
  // The next hand-off still works, and is the only one that arrives.
  assert.equal(await ctx.desktop.runHost(["quibra://auth/callback?code=after"]), 0);
  assert.deepEqual(await nextEvent(ctx.session, before), ["quibra://auth/callback?code=after"]);
  assert.equal(await ctx.session.execute("return window.__received.length"), before + 1);
});

test("a peer that sends its request slowly holds up neither the window nor another start", async () => {
  const socket = path.join(ctx.desktop.home.dirs.XDG_RUNTIME_DIR, "com.quibra.desktop", "instance");
  const slow = net.createConnection(socket);
  await once(slow, "connect");
  // The start of a well-formed request, one byte a second.
  const magic = "QUIBRA-OPEN/1";
  let sent = 0;
  const drip = setInterval(() => sent < magic.length && slow.write(magic[sent++]), 1000);
  slow.write(magic[sent++]);
  try {
    const before = await ctx.session.execute("return window.__received.length");
    assert.equal(await ctx.session.execute("return document.readyState"), "complete");
    assert.equal(await ctx.desktop.runHost(["quibra://auth/callback?code=while-stalled"]), 0);
    assert.deepEqual(await nextEvent(ctx.session, before), ["quibra://auth/callback?code=while-stalled"]);
    // The stalled peer is answered with a refusal once its time is up.
    const answer = await new Promise((resolve) => {
      let bytes = Buffer.alloc(0);
      slow.on("data", (chunk) => {
        clearInterval(drip);
        bytes = Buffer.concat([bytes, chunk]);
      });
      slow.on("error", () => {}); // a byte sent after the answer may meet a closed socket
      slow.on("close", () => resolve(bytes));
    });
    assert.equal(answer[0], 1, "refused");
    assert.equal(answer.subarray(5).toString(), "incomplete request");
  } finally {
    clearInterval(drip);
    slow.destroy();
  }
});
