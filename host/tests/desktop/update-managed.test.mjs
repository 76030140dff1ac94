// The update prompt of an install a system package manages (an `installed-by` file beside the
// executable, as the Debian package puts it): the feed's new version is told, the system's
// software updates are named as what installs it, and nothing is downloaded or replaced.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { Desktop, Session, hostBinary, repo, until } from "./support/harness.mjs";
import { press, signIn, uniqueEmail } from "./support/account.mjs";

const run = promisify(execFile);
const nextBinary = path.join(path.dirname(hostBinary), "quibra-automation-next");
const [major, minor, patch] = fs.readFileSync(path.join(repo, "VERSION"), "utf8").trim().split(".").map(Number);
const nextVersion = `${major}.${minor}.${patch + 1}`;
const storage =
  process.env.QUIBRA_STORAGE_DIR ?? path.join(process.env.QUIBRA_BACKEND_DATA ?? path.join(repo, ".local/backend"), "storage");
const feed = path.join(storage, "quibra_releases");

let desktop;
let session;
let installed;

before(async () => {
  desktop = await Desktop.start();
  const prefix = path.join(desktop.home.root, "prefix");
  await run(path.join(repo, "scripts/install"), ["--prefix", prefix, "--executable", hostBinary], { env: desktop.env });
  installed = path.join(prefix, "lib/quibra");
  fs.writeFileSync(path.join(installed, "installed-by"), "deb\n");
  await run(path.join(repo, "scripts/package-release"), ["--executable", nextBinary, "--version", nextVersion, "--storage", storage], {
    env: desktop.env,
  });
  session = new Session(`http://127.0.0.1:${desktop.port}`);
  await session.create({ "webkitgtk:browserOptions": { binary: path.join(installed, "quibra"), args: [] } });
  await session.waitForPage();
  await signIn(desktop, session, uniqueEmail("update-managed"));
});

after(async () => {
  // Other desktop tests must not be offered this release.
  fs.rmSync(path.join(feed, "latest.json"), { force: true });
  fs.rmSync(path.join(feed, nextVersion), { recursive: true, force: true });
  await session?.close();
  await desktop?.stop();
});

test("a package-managed install is told of the new version and that the system installs it", async () => {
  const prompt = "[data-update-prompt]";
  const before = fs.readdirSync(path.dirname(installed)).sort();
  const executable = fs.readFileSync(path.join(installed, "quibra"));
  await until("the prompt", () => session.execute("return !!document.querySelector(arguments[0])", prompt), { timeout: 20000 });
  const text = await session.execute("return document.querySelector(arguments[0]).innerText", prompt);
  assert.match(text, new RegExp(`Update available — v${nextVersion.replaceAll(".", "\\.")}`));
  assert.match(text, /Your system's software updates will install it\./);
  const buttons = await session.execute(
    "return [...document.querySelectorAll(arguments[0] + ' button')].map((b) => b.textContent.trim()).filter(Boolean)",
    prompt,
  );
  assert.deepEqual(buttons, ["OK"]);

  await press(session, "OK", prompt);
  await until("the prompt to close", async () => !(await session.execute("return !!document.querySelector(arguments[0])", prompt)));
  assert.ok(fs.readFileSync(path.join(installed, "quibra")).equals(executable), "the install is untouched");
  assert.deepEqual(fs.readdirSync(path.dirname(installed)).sort(), before, "nothing was staged beside it");
  assert.doesNotMatch(desktop.home.log(), /installing version/);
});
