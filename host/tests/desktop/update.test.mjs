// The update prompt of the real host against the local backend's release feed: the host runs
// from an install folder made by scripts/install, the feed offers the next patch release made by
// scripts/package-release, and "Restart now" starts the installed new version.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import http from "node:http";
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
const notes = "Faster start.\nA clearer Stats view.";

let desktop;
let session;
let prefix;
let successor;
let slowMirror;

// Serves the storage folder's packages in eight pieces a fifth of a second apart, as a distant
// server would, so that the dialog has time to draw the progress between pieces.
async function startSlowMirror() {
  const server = http.createServer(async (request, response) => {
    const file = path.join(storage, decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/storage\/v1\/object\/public\//, ""));
    if (!file.startsWith(feed + path.sep) || !fs.existsSync(file)) return response.writeHead(404).end();
    const bytes = fs.readFileSync(file);
    response.writeHead(200, { "content-type": "application/octet-stream", "content-length": bytes.length });
    const piece = Math.ceil(bytes.length / 8);
    for (let at = 0; at < bytes.length; at += piece) {
      response.write(bytes.subarray(at, at + piece));
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    response.end();
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return server;
}

const prompt = "[data-update-prompt]";
const isPromptShown = () => session.execute("return !!document.querySelector(arguments[0])", prompt);
const promptText = () => session.execute("return document.querySelector(arguments[0])?.innerText ?? ''", prompt);

before(async () => {
  desktop = await Desktop.start();
  prefix = path.join(desktop.home.root, "prefix");
  await run(path.join(repo, "scripts/install"), ["--prefix", prefix, "--executable", hostBinary], { env: desktop.env });
  slowMirror = await startSlowMirror();
  const mirror = `http://127.0.0.1:${slowMirror.address().port}`;
  await run(
    path.join(repo, "scripts/package-release"),
    ["--executable", nextBinary, "--version", nextVersion, "--notes", notes, "--storage", storage, "--base-url", mirror],
    { env: desktop.env },
  );
  session = new Session(`http://127.0.0.1:${desktop.port}`);
  await session.create({ "webkitgtk:browserOptions": { binary: path.join(prefix, "lib/quibra/quibra"), args: [] } });
  await session.waitForPage();
  await signIn(desktop, session, uniqueEmail("update"));
});

after(async () => {
  // Other desktop tests must not be offered this release.
  fs.rmSync(path.join(feed, "latest.json"), { force: true });
  fs.rmSync(path.join(feed, nextVersion), { recursive: true, force: true });
  if (successor) {
    try {
      process.kill(successor, "SIGKILL");
    } catch {}
  }
  await session?.close();
  await desktop?.stop();
  slowMirror?.close();
});

test("the prompt offers the feed's version with its notes, and Later hides it until a reload", async () => {
  await until("the prompt", isPromptShown, { timeout: 20000 });
  const text = await promptText();
  assert.match(text, new RegExp(`Update available — v${nextVersion.replaceAll(".", "\\.")}`));
  assert.match(text, /A new version of Quibra is ready to install\./);
  assert.equal(
    await session.execute("return document.querySelector('[data-update-notes]').innerText"),
    notes,
    "the notes keep their line breaks",
  );

  await press(session, "Later", prompt);
  await until("the prompt to close", async () => !(await isPromptShown()));
  // Moving between views keeps the shell, and with it the declined version.
  await session.execute(`document.querySelector('a[href$="/account/dashboard"]').click();`);
  await until("Stats", async () => (await session.url()).endsWith("/en/account/dashboard"));
  await session.execute("return new Promise((resolve) => setTimeout(resolve, 1500))");
  assert.equal(await isPromptShown(), false);

  await session.execute("location.reload()");
  await until("the prompt after the reload", isPromptShown, { timeout: 20000 });
});

test("Install update shows the download up to 100 %, and Restart now starts the new version", async () => {
  // Every percentage the dialog shows, as it shows it.
  await session.execute(`
    window.__percents = [];
    new MutationObserver(() => {
      const shown = document.querySelector('[data-update-percent]')?.textContent;
      if (shown && window.__percents.at(-1) !== shown) window.__percents.push(shown);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await press(session, "Install update", prompt);
  await until("Restart now", () => session.execute(
    "return [...document.querySelectorAll(arguments[0] + ' button')].some((b) => b.textContent.trim() === 'Restart now')", prompt), { timeout: 30000 });
  const percents = (await session.execute("return window.__percents")).map((p) => Number.parseInt(p, 10));
  assert.equal(percents.at(-1), 100, `shown: ${percents}`);
  assert.ok(percents.every((p, i) => p >= 0 && p <= 100 && (i === 0 || p >= percents[i - 1])), `shown: ${percents}`);
  assert.ok(fs.readFileSync(path.join(prefix, "lib/quibra/quibra")).equals(fs.readFileSync(nextBinary)), "the new executable is installed");
  assert.deepEqual(fs.readdirSync(path.join(prefix, "lib")), ["quibra"], "nothing of the update is left beside it");

  const started = () => [...desktop.home.log().matchAll(/Quibra (\S+) starting \(process (\d+)\)/g)];
  const before = started().length;
  // The host ends while it answers, so the script's own answer may never come.
  await session
    .execute(
      "document.querySelectorAll(arguments[0] + ' button').forEach((b) => b.textContent.trim() === 'Restart now' && b.click())",
      prompt,
    )
    .catch(() => {});
  const [, version, pid] = await until("the new version's start", () => started().length > before && started().at(-1), { timeout: 20000 });
  successor = Number(pid);
  assert.equal(version, nextVersion);
  session.id = undefined; // its browser is gone
});
