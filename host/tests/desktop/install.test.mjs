// scripts/install on a fresh home: the launcher entry, the quibra:// handler and the icons.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, test } from "node:test";
import { promisify } from "node:util";

import { hostBinary, makeHome, repo } from "./support/harness.mjs";

const run = promisify(execFile);
const home = makeHome();
// A fresh user: only HOME is set, so every tool falls back to its default folders.
const env = { PATH: process.env.PATH, HOME: home.root };
after(() => home.remove());

test("an install under ~/.local opens quibra:// links and shows the app with its icons", async () => {
  await run(path.join(repo, "scripts/install"), ["--executable", hostBinary], { env });
  await run(path.join(repo, "scripts/install"), ["--executable", hostBinary], { env }); // again, over it

  const { stdout } = await run("xdg-mime", ["query", "default", "x-scheme-handler/quibra"], { env });
  assert.equal(stdout.trim(), "quibra.desktop");

  const local = path.join(home.root, ".local");
  const entryFile = path.join(local, "share/applications/quibra.desktop");
  await run("desktop-file-validate", [entryFile]);
  const entry = fs.readFileSync(entryFile, "utf8");
  assert.match(entry, /^MimeType=x-scheme-handler\/quibra;$/m);
  assert.match(entry, /^Icon=quibra$/m);
  const exec = entry.match(/^Exec="([^"]+)" %u$/m)?.[1];
  assert.equal(exec, path.join(local, "lib/quibra/quibra"));
  assert.ok(entry.split("\n").includes(`Exec="${exec}" --record`), "the record action runs the same executable");
  assert.ok(fs.readFileSync(exec).equals(fs.readFileSync(hostBinary)));
  assert.equal(fs.realpathSync(path.join(local, "bin/quibra")), exec);
  assert.deepEqual(fs.readdirSync(path.join(local, "lib")), ["quibra"], "no leftovers of the first install");

  for (const size of [16, 24, 32, 48, 64, 128, 256, 512]) {
    const icon = fs.readFileSync(path.join(local, `share/icons/hicolor/${size}x${size}/apps/quibra.png`));
    assert.equal(icon.readUInt32BE(16), size, `${size} px wide`);
  }
  assert.ok(fs.existsSync(path.join(local, "share/icons/hicolor/scalable/apps/quibra.svg")));
});
