import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { test } from "node:test";
import { promisify } from "node:util";

import { useDesktop, until } from "./support/harness.mjs";

const run = promisify(execFile);
const ctx = useDesktop();

// Real key presses through the X server, so they pass the window's menu accelerators.
async function keys(...combos) {
  const { stdout } = await run("xdotool", ["search", "--name", "^Quibra$"], { env: ctx.desktop.env });
  const window = stdout.trim().split("\n")[0];
  await run("xdotool", ["windowfocus", "--sync", window], { env: ctx.desktop.env });
  for (const combo of combos) await run("xdotool", ["key", "--clearmodifiers", combo], { env: ctx.desktop.env });
}

test("copy and paste work in text fields through the Edit menu's keys", async () => {
  await ctx.session.execute(`
    for (const id of ["from", "to"]) {
      const input = document.createElement("input");
      input.id = id;
      input.style = "position:fixed;left:40px;z-index:99999;font-size:20px;top:" + (id === "from" ? 40 : 100) + "px";
      document.body.append(input);
    }
    document.getElementById("from").value = "35 dirhams, transport";`);
  await ctx.session.click(await ctx.session.find("#from"));
  await keys("ctrl+a", "ctrl+c");
  await ctx.session.click(await ctx.session.find("#to"));
  await keys("ctrl+v");
  await until("the pasted text", async () => (await ctx.session.execute("return document.getElementById('to').value")) === "35 dirhams, transport");

  await keys("ctrl+z");
  await until("the undone paste", async () => (await ctx.session.execute("return document.getElementById('to').value")) === "");
});
