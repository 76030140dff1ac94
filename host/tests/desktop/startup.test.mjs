import assert from "node:assert/strict";
import { test } from "node:test";

import { useDesktop, signInTitle, until } from "./support/harness.mjs";

const ctx = useDesktop();

test("the window opens on the English sign-in page served from the embedded site", async () => {
  assert.equal(await ctx.session.url(), "app://main/en/sign-in/");
  assert.equal(await ctx.session.title(), signInTitle);
  assert.equal(await ctx.session.execute("return document.documentElement.lang"), "en");
  assert.equal(await ctx.session.execute("return location.origin"), "app://main");
  assert.equal(await ctx.session.execute("return window.isSecureContext"), true);

  const log = await until("the load line", () => ctx.desktop.home.log().includes("load finished: app://main/en/sign-in/") && ctx.desktop.home.log());
  assert.match(log, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[INFO\]\[site\] served \/en\/sign-in\/ -> \/en\/sign-in\/index\.html$/m);
  assert.match(log, /\[INFO\]\[host\] load finished: app:\/\/main\/en\/sign-in\/$/m);
});

test("the web view starts at 1200 x 800, centred, and keeps its minimum size", async () => {
  const inner = () => ctx.session.execute("return [window.innerWidth, window.innerHeight]");
  assert.deepEqual(await inner(), [1200, 800]);
  const rect = await ctx.session.rect();
  const screen = await ctx.session.execute("return [screen.width, screen.height]");
  assert.ok(Math.abs(rect.x - (screen[0] - rect.width) / 2) <= 1, `x ${rect.x}`);
  assert.ok(Math.abs(rect.y - (screen[1] - rect.height) / 2) <= 1, `y ${rect.y}`);

  await ctx.session.setRect({ width: 500, height: 400 });
  const [width, height] = await until("the resize", async () => {
    const now = await inner();
    return now[0] !== 1200 && now;
  });
  assert.deepEqual([width, height], [900, 620]);
});

test("site files resolve by path, decoded, with their content types", async () => {
  const results = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const cases = ["/en/sign-in", "/en/%73ign-in/", "/fr", "/", "/auth/callback"];
    Promise.all(cases.map((path) => fetch(path).then(
      async (r) => ({ path, status: r.status, type: r.headers.get("content-type"), lang: (await r.text()).match(/<html[^>]*lang="([a-z]+)"/)?.[1] }),
      (e) => ({ path, error: String(e) }))))
    .then(done);`);
  const byPath = Object.fromEntries(results.map((r) => [r.path, r]));
  for (const path of ["/en/sign-in", "/en/%73ign-in/"]) {
    assert.equal(byPath[path].status, 200, path);
    assert.equal(byPath[path].type, "text/html", path);
    assert.equal(byPath[path].lang, "en", path);
  }
  assert.equal(byPath["/fr"].lang, "fr");
  for (const path of ["/", "/auth/callback"]) assert.ok(byPath[path].error, `${path} should fail`);

  const sheet = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const href = document.querySelector('link[rel="stylesheet"]').getAttribute("href");
    fetch(href).then(async (r) => done({ type: r.headers.get("content-type"), text: await r.text() }));`);
  assert.equal(sheet.type, "text/css");
  assert.ok(sheet.text.length > 0 && !sheet.text.includes("\u0000"), "decompressed style sheet");
});

test("web storage lives in a private folder", async () => {
  const fs = await import("node:fs");
  await ctx.session.execute("localStorage.setItem('probe', '1')");
  const mode = fs.statSync(ctx.desktop.home.dataDir).mode & 0o777;
  assert.equal(mode, 0o700);
});
