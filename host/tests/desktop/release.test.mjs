import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { useDesktop, hostBinary, until } from "./support/harness.mjs";

const releaseBinary = path.join(path.dirname(hostBinary), "quibra");
const ctx = useDesktop({ session: false });

function descendants(pid) {
  const out = [];
  for (const entry of fs.readdirSync("/proc").filter((e) => /^\d+$/.test(e))) {
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) out.push(Number(entry), ...descendants(Number(entry)));
    } catch {}
  }
  return out;
}

test("the release build cannot be driven by WebDriver", { skip: !fs.existsSync(releaseBinary) }, async () => {
  const driver = ctx.desktop.processes.list.at(-1);
  const response = fetch(`http://127.0.0.1:${ctx.desktop.port}/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: releaseBinary, args: [] } } } }),
    signal: AbortSignal.timeout(8000),
  }).then(async (r) => ({ ok: r.ok, body: await r.json() }), (e) => ({ ok: false, error: e.name }));

  // The release host starts and shows its page, but never grants the session.
  await until("the release host's page", () => ctx.desktop.home.log().includes("load finished: app://main/en/sign-in/"));
  const answer = await response;
  assert.equal(answer.ok, false, "no session was created");
  assert.ok(!ctx.desktop.home.log().includes("automation session started"));
  for (const pid of descendants(driver.pid).reverse()) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {}
  }
});
