import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Desktop, until } from "./support/harness.mjs";

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
});

after(async () => {
  await session?.close();
  await desktop?.stop();
});

const loaded = async () => (await session.execute("return document.readyState")) === "complete";
const startedProcesses = () => [...desktop.home.log().matchAll(/starting \(process (\d+)\)/g)].map((m) => Number(m[1]));

test("local storage survives quitting and starting again", async () => {
  session = await desktop.session();
  await until("the first page", loaded);
  await session.execute("localStorage.setItem('quibra-probe', 'kept across starts')");
  await session.close();  // closes the window, which ends the host
  await until("the host to end", () => desktop.home.log().includes("exiting with status 0"));

  session = await desktop.session();
  await until("the page again", loaded);
  assert.equal(await session.execute("return localStorage.getItem('quibra-probe')"), "kept across starts");
});

test("restart ends the process and starts the executable again", async () => {
  const before = startedProcesses();
  await session.invoke("plugin:process|restart").catch(() => {});
  const after = await until("a new process", () => {
    const now = startedProcesses();
    return now.length > before.length && now;
  });
  const successor = after.at(-1);
  try {
    await until("the successor's page", () => {
      const log = desktop.home.log();
      const started = log.indexOf(`starting (process ${successor})`);
      return started >= 0 && log.indexOf("load finished: app://main/en/sign-in/", started) > started;
    });
    assert.ok(!before.includes(successor));
  } finally {
    try {
      process.kill(successor, "SIGTERM");
    } catch {}
  }
  session.id = undefined;  // its browser is gone
});

test("exit ends the host with the status asked for, and a stale instance socket is taken over", async () => {
  // The successor above was killed, leaving its socket file behind.
  await desktop.startDriver();
  session = await desktop.session();
  await until("the page", loaded);
  session.invoke("plugin:process|exit", { code: 3 }).catch(() => {});
  await until("the exit", () => desktop.home.log().includes("exiting with status 3"));
  session.id = undefined;
});
