import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { repo, useDesktop, until } from "./support/harness.mjs";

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

const catalog = (locale) =>
  JSON.parse(fs.readFileSync(path.join(repo, "web/src/i18n/messages", `${locale}.json`), "utf8")).menu;

test("the menu bar speaks the page's language and turns right to left for Arabic", async () => {
  const shown = async (item) => (await ctx.session.invoke("plugin:menu|text", { rid: item })).value;
  for (const [locale, rtl] of [["ar", true], ["fr", false], ["en", false]]) {
    const texts = catalog(locale);
    await ctx.session.navigate(`app://main/${locale}/sign-in/`);
    await until(`the ${locale} menu`, async () => (await shown("edit.copy"))?.text === texts.copy);
    for (const [item, key] of [["app.quit", "quit"], ["file", "file"], ["window.closeWindow", "closeWindow"], ["help", "help"]])
      assert.deepEqual(await shown(item), { text: texts[key], rtl }, `${locale} ${item}`);
  }
  assert.equal((await ctx.session.invoke("plugin:menu|text", { rid: "no.such.item" })).value, null);
  const refused = await ctx.session.invoke("plugin:menu|set_text", { texts: "Quit" });
  assert.equal(refused.ok, false);
  assert.equal((await shown("app.quit")).text, catalog("en").quit);
});
