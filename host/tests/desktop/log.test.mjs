import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { useDesktop, until } from "./support/harness.mjs";

const ctx = useDesktop();

const lineShape = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[(TRACE|DEBUG|INFO|WARN|ERROR)\]\[[a-z-]+\] /;

test("no request path or page message can write a line of its own", async () => {
  const forged = "[2001-01-01][00:00:00][ERROR][host] forged";
  await ctx.session.navigate(`app://main/nowhere%0A${encodeURIComponent(forged)}`);
  await until("the not-found record", () => ctx.desktop.home.log().includes("asset not found: /nowhere"));
  await ctx.session.navigate("app://main/en/sign-in/");
  await ctx.session.waitForPage();
  assert.deepEqual(await ctx.session.invoke("plugin:log|log", { level: 3, message: `first\n${forged}\r\u001b[2J` }), { ok: true, value: null });

  const lines = ctx.desktop.home.log().split("\n").filter(Boolean);
  for (const line of lines) assert.match(line, lineShape);
  assert.ok(!lines.some((line) => line.startsWith("[2001-01-01]")), "no forged line");
  assert.ok(lines.some((line) => line.endsWith(`[INFO][webview] first\\n${forged}\\r\\x1B[2J`)));
});

test("the log stays within its size, in folders and files only the user can read", async () => {
  for (let i = 0; i < 3; i++)
    assert.deepEqual(await ctx.session.invoke("plugin:log|log", { level: 3, message: "m".repeat(1_000_000) }), { ok: true, value: null });
  const folder = path.dirname(ctx.desktop.home.logFile);
  const files = fs.readdirSync(folder);
  assert.ok(files.includes("Quibra.log"));
  for (const file of files) {
    const stat = fs.statSync(path.join(folder, file));
    assert.ok(stat.size <= 40000, `${file} holds ${stat.size} bytes`);
    assert.equal(stat.mode & 0o777, 0o600, file);
  }
  assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
  assert.equal(fs.statSync(path.dirname(folder)).mode & 0o777, 0o700);
});

test("a second start writes nothing to the log; the running host records its request redacted", async () => {
  const count = (pattern) => ctx.desktop.home.log().split("\n").filter((l) => pattern.test(l)).length;
  const startsBefore = count(/\[host\] Quibra .* starting/);
  const url = "quibra://someone:secret@auth/callback/code-in-path?code=c#access_token=t";
  assert.equal(await ctx.desktop.runHost([url]), 0);
  await until("the open request", () => ctx.desktop.home.log().includes("open request"));
  const log = ctx.desktop.home.log();
  assert.equal(count(/\[host\] Quibra .* starting/), startsBefore, "the second start did not write");
  assert.ok(!/handed/.test(log));
  assert.match(log, /\[deep-link\] open request: quibra:\/\/<redacted>@auth\/<redacted>\?code=<redacted>#access_token=<redacted>$/m);
  for (const secret of ["someone", "secret", "code-in-path"]) assert.ok(!log.includes(secret), secret);

  await ctx.session.invoke("plugin:shell|open", { path: "mailto:someone.else@example.org" });
  await until("the open record", () => /\[shell\] opening mailto:<redacted>$/m.test(ctx.desktop.home.log()));
  assert.ok(!ctx.desktop.home.log().includes("someone.else"));
});
