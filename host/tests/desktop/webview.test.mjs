import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { useDesktop, until } from "./support/harness.mjs";

const ctx = useDesktop();

test("a page's download is saved to the download folder without overwriting", async () => {
  const folder = path.join(ctx.desktop.home.root, "Downloads");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "expenses.csv"), "already here\n");
  for (const text of ["first\n", "second\n"]) {
    await ctx.session.execute(
      `const a = document.createElement("a");
       a.href = URL.createObjectURL(new Blob([arguments[0]], { type: "text/csv" }));
       a.download = "expenses.csv"; a.id = "save"; a.textContent = "save";
       a.style = "position:fixed;top:40px;left:40px;z-index:99999;font-size:40px;background:#fff";
       document.body.append(a);`,
      text,
    );
    await ctx.session.click(await ctx.session.find("#save"));
    await ctx.session.execute("document.getElementById('save').remove()");
  }
  const read = (name) => fs.existsSync(path.join(folder, name)) && fs.readFileSync(path.join(folder, name), "utf8");
  await until("both downloads", () => read("expenses (1).csv") && read("expenses (2).csv"));
  assert.equal(read("expenses.csv"), "already here\n");
  assert.deepEqual([read("expenses (1).csv"), read("expenses (2).csv")].sort(), ["first\n", "second\n"]);
});

test("the page's microphone request is granted by the host", async () => {
  const result = await ctx.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    navigator.mediaDevices.getUserMedia({ audio: true }).then(
      (stream) => { const n = stream.getAudioTracks().length; stream.getTracks().forEach((t) => t.stop()); done({ ok: true, n }); },
      (e) => done({ ok: false, e: String(e) }));`);
  assert.deepEqual(result, { ok: true, n: 1 });
});
