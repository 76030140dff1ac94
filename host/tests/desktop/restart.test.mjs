import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { useDesktop, until } from "./support/harness.mjs";

const ctx = useDesktop({ session: false });

const startedProcesses = () => [...ctx.desktop.home.log().matchAll(/starting \(process (\d+)\)/g)].map((m) => Number(m[1]));

test("local storage survives quitting and starting again", async () => {
  ctx.session = await ctx.desktop.session();
  await ctx.session.waitForPage();
  await ctx.session.execute("localStorage.setItem('quibra-probe', 'kept across starts')");
  await ctx.session.close();  // closes the window, which ends the host
  await until("the host to end", () => ctx.desktop.home.log().includes("exiting with status 0"));

  ctx.session = await ctx.desktop.session();
  await ctx.session.waitForPage();
  assert.equal(await ctx.session.execute("return localStorage.getItem('quibra-probe')"), "kept across starts");
});

test("restart ends the process and starts the executable again", async () => {
  const before = startedProcesses();
  await ctx.session.invoke("plugin:process|restart").catch(() => {});
  const after = await until("a new process", () => {
    const now = startedProcesses();
    return now.length > before.length && now;
  });
  const successor = after.at(-1);
  try {
    await until("the successor's page", () => {
      const log = ctx.desktop.home.log();
      const started = log.indexOf(`starting (process ${successor})`);
      return started >= 0 && log.indexOf("load finished: app://main/en/sign-in/", started) > started;
    });
    assert.ok(!before.includes(successor));
  } finally {
    try {
      process.kill(successor, "SIGKILL");  // leaves its socket file behind, for the next test
    } catch {}
  }
  ctx.session.id = undefined;  // its browser is gone
});

test("exit ends the host with the status asked for, and a stale instance socket is taken over", async () => {
  // The successor above was killed, leaving its socket file behind.
  await ctx.desktop.startDriver();
  ctx.session = await ctx.desktop.session();
  await ctx.session.waitForPage();
  ctx.session.invoke("plugin:process|exit", { code: 3 }).catch(() => {});
  await until("the exit", () => ctx.desktop.home.log().includes("exiting with status 3"));
  ctx.session.id = undefined;
});

test("a termination signal ends the host as Quit does: log flushed, instance socket removed", async () => {
  await ctx.desktop.startDriver();
  ctx.session = await ctx.desktop.session();
  await ctx.session.waitForPage();
  const host = startedProcesses().at(-1);
  const socket = path.join(ctx.desktop.home.dirs.XDG_RUNTIME_DIR, "com.quibra.desktop", "instance");
  assert.ok(fs.existsSync(socket));

  process.kill(host, "SIGTERM");
  await until("the host to end", () => {
    const log = ctx.desktop.home.log();
    return log.indexOf("exiting with status 0", log.indexOf(`starting (process ${host})`)) > 0;
  });
  await until("the socket to go", () => !fs.existsSync(socket));
  ctx.session.id = undefined;
});
