// Helpers of the shell and settings browser tests: e-mail-link sign-in through the real sign-in
// view and direct access to the local backend's PostgreSQL for arranging and checking rows.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { BUILD_SETTINGS } from "../../src/config";
import { latestMail, uniqueEmail } from "../integration/backend";
import { contextWithCallback } from "./auth-callback";

export const BACKEND = BUILD_SETTINGS.backendUrl;
export const newEmail = uniqueEmail;

/** Signs in through the sign-in view and the e-mailed link; ends on the signed-in Home. */
export async function signIn(page: Page, site: string, email: string): Promise<void> {
  await page.goto(`${site}/en/sign-in/`);
  await page.waitForLoadState("networkidle");
  await page.locator('input[type="email"]').fill(email);
  await page.locator('form button[type="submit"]').click();
  await page.waitForFunction(() => !document.querySelector('input[type="email"]'));
  await page.goto((await latestMail(email)).link);
  await page.waitForURL(`${site}/en/account`);
}

export async function signedInPage(
  browser: Browser,
  site: string,
  tag: string,
  options: Parameters<Browser["newContext"]>[0] = {},
) {
  const context = await contextWithCallback(browser, site, options);
  const page = await context.newPage();
  const email = newEmail(tag);
  await signIn(page, site, email);
  return { context, page, email };
}

const dataDir = process.env.QUIBRA_BACKEND_DATA ?? join(import.meta.dirname, "../../../.local/backend");

/** The running cluster's port, as PostgreSQL records it beside its data. */
function pgPort(): string {
  try {
    const port = readFileSync(join(dataDir, "pg", "postmaster.pid"), "utf8")
      .split("\n")[3]
      ?.trim();
    if (port) return port;
  } catch {
    // No pid file: fall back to the setting the backend was started with.
  }
  return process.env.QUIBRA_PG_PORT ?? "54322";
}

/** Runs SQL as the database owner and returns the rows as JSON values. */
export function sql<T = unknown>(statement: string): T[] {
  const args = [
    "-X",
    "-q",
    "-tA",
    "-v",
    "ON_ERROR_STOP=1",
    "-h",
    join(dataDir, "run"),
    "-p",
    pgPort(),
    "-U",
    "postgres",
    "-d",
    "quibra",
    "-c",
    statement,
  ];
  const isRoot = process.getuid?.() === 0;
  const out = isRoot
    ? execFileSync("runuser", ["-u", "postgres", "--", "/usr/lib/postgresql/15/bin/psql", ...args], {
        encoding: "utf8",
      })
    : execFileSync("/usr/lib/postgresql/15/bin/psql", args, { encoding: "utf8" });
  return out
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line) as T);
}

/** Quotes a text for SQL. */
export function lit(text: string): string {
  return `'${text.replace(/'/g, "''")}'`;
}

export function userIdOf(email: string): string {
  const [row] = sql<{ id: string }>(
    `SELECT row_to_json(u) FROM (SELECT id FROM auth.users WHERE email = ${lit(email)}) u`,
  );
  if (!row) throw new Error(`no user ${email}`);
  return row.id;
}

/** Polls until the check passes; rows land after the page's request returns. */
export async function eventually<T>(read: () => T, check: (value: T) => boolean, timeoutMs = 5000): Promise<T> {
  const until = Date.now() + timeoutMs;
  let value = read();
  while (!check(value)) {
    if (Date.now() > until) return value;
    await new Promise((r) => setTimeout(r, 100));
    value = read();
  }
  return value;
}
