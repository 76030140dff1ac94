// The account shell inside the real host: the administrator group never shows there, even for a
// super-admin. Needs the local backend at the address the site was built with.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { Desktop, repo, sleep, until } from "./support/harness.mjs";

const settings = JSON.parse(fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));
const backend = settings.backendUrl;
const sessionKey = `sb-${new URL(backend).hostname.split(".")[0]}-auth-token`;
const headers = { apikey: settings.publishableKey, authorization: `Bearer ${settings.publishableKey}`, "content-type": "application/json" };

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
});

after(async () => {
  await session?.close();
  await desktop?.stop();
});

/** Runs SQL as the database owner of the local backend. */
function sql(statement) {
  const data = process.env.QUIBRA_BACKEND_DATA ?? path.join(repo, ".local/backend");
  // PostgreSQL records the port it listens on in the fourth line of its pid file.
  const pidFile = path.join(data, "pg", "postmaster.pid");
  const port = (fs.existsSync(pidFile) && fs.readFileSync(pidFile, "utf8").split("\n")[3]?.trim()) || process.env.QUIBRA_PG_PORT || "54322";
  const args = ["-X", "-q", "-tA", "-v", "ON_ERROR_STOP=1", "-h", path.join(data, "run"), "-p", port, "-U", "postgres", "-d", "quibra", "-c", statement];
  const psql = "/usr/lib/postgresql/15/bin/psql";
  return process.getuid?.() === 0
    ? execFileSync("runuser", ["-u", "postgres", "--", psql, ...args], { encoding: "utf8" })
    : execFileSync(psql, args, { encoding: "utf8" });
}

/** A session for a new account, signed in through the mailed one-time token. */
async function newSession(email) {
  const otp = await fetch(`${backend}/auth/v1/otp`, { method: "POST", headers, body: JSON.stringify({ email, create_user: true, data: {} }) });
  assert.ok(otp.ok, `link request: ${otp.status}`);
  const mail = await until("the mail", async () => {
    const mails = await (await fetch(`${backend}/mailbox.json`)).json();
    return mails.filter((m) => m.to === email).at(-1);
  });
  const verified = await fetch(`${backend}/auth/v1/verify`, { method: "POST", headers, body: JSON.stringify({ token_hash: mail.token_hash, type: mail.type }) });
  assert.ok(verified.ok, `verify: ${verified.status}`);
  const record = await verified.json();
  record.expires_at ??= Math.round(Date.now() / 1000) + record.expires_in;
  return record;
}

const shownNav = () =>
  session.execute(`return [...document.querySelectorAll('aside a, [data-sidebar] a')].map((a) => a.textContent)`);

test("the administrator group never shows inside the host, even for a super-admin", async () => {
  const email = `desktop-admin-${Date.now().toString(36)}@example.com`;
  const record = await newSession(email);
  sql(`UPDATE public.user_profiles SET is_super_admin = true WHERE user_id = '${record.user.id}'`);

  session = await desktop.session();
  await until("the first page", async () => (await session.execute("return document.readyState")) === "complete");
  assert.equal(await session.execute("return !!window.__QUIBRA_HOST__"), true);
  await session.execute(`localStorage.setItem(arguments[0], arguments[1])`, sessionKey, JSON.stringify(record));
  await session.navigate("app://main/en/account/settings/");
  const nav = await until("the sidebar", async () => {
    const links = await shownNav();
    return links.includes("Settings") && links;
  });
  assert.ok(nav.includes("Home"));
  // Long enough for a profile read to have answered, had one been made.
  await sleep(2000);
  assert.equal(await session.execute(`return document.querySelectorAll('[data-nav="admin"]').length`), 0);
  assert.ok(!(await shownNav()).some((label) => label === "Dashboard" || label === "Transcription Map"));
  assert.ok(!(await session.execute("return document.body.innerText")).includes("Admin"));
});
