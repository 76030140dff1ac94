import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { Desktop, until } from "./support/harness.mjs";

const run = promisify(execFile);
let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.session();
  await until("the first page", async () => (await session.execute("return document.readyState")) === "complete");
});

after(async () => {
  await session?.close();
  await desktop?.stop();
});

// Real key presses through the X server, so they pass the window's menu accelerators.
async function keys(...combos) {
  const { stdout } = await run("xdotool", ["search", "--name", "^Quibra$"], { env: desktop.env });
  const window = stdout.trim().split("\n")[0];
  await run("xdotool", ["windowfocus", "--sync", window], { env: desktop.env });
  for (const combo of combos) await run("xdotool", ["key", "--clearmodifiers", combo], { env: desktop.env });
}

test("copy and paste work in text fields through the Edit menu's keys", async () => {
  await session.execute(`
    for (const id of ["from", "to"]) {
      const input = document.createElement("input");
      input.id = id;
      input.style = "position:fixed;left:40px;z-index:99999;font-size:20px;top:" + (id === "from" ? 40 : 100) + "px";
      document.body.append(input);
    }
    document.getElementById("from").value = "35 dirhams, transport";`);
  await session.click(await session.find("#from"));
  await keys("ctrl+a", "ctrl+c");
  await session.click(await session.find("#to"));
  await keys("ctrl+v");
  await until("the pasted text", async () => (await session.execute("return document.getElementById('to').value")) === "35 dirhams, transport");

  await keys("ctrl+z");
  await until("the undone paste", async () => (await session.execute("return document.getElementById('to').value")) === "");
});
