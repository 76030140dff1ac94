// Helpers of the shell and settings browser tests: e-mail-link sign-in through the real sign-in
// view and direct access to the local backend's PostgreSQL for arranging and checking rows.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { BUILD_SETTINGS } from "../../src/config";

import { latestMail, uniqueEmail } from "../integration/backend";

export const BACKEND = BUILD_SETTINGS.backendUrl;
export const newEmail = uniqueEmail;

/**
 * A context whose mailed links come back to the sign-in page: the web deployment's
 * /auth/callback is not part of this site, and the sign-in page takes a code from its address.
 */
export async function newContext(browser: Browser, site: string, options: Parameters<Browser["newContext"]>[0] = {}): Promise<BrowserContext> {
  const context = await browser.newContext(options);
  await context.route(`${BACKEND}/auth/v1/verify**`, async (route) => {
    const answer = await route.fetch({ maxRedirects: 0 });
    const location = new URL(answer.headers().location ?? "", site);
    if (location.origin === site && location.pathname === "/auth/callback") {
      return route.fulfill({ status: 303, headers: { location: `${site}/en/sign-in/${location.search}` } });
    }
    return route.fulfill({ response: answer });
  });
  return context;
}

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

export async function signedInPage(browser: Browser, site: string, tag: string, options: Parameters<Browser["newContext"]>[0] = {}) {
  const context = await newContext(browser, site, options);
  const page = await context.newPage();
  const email = newEmail(tag);
  await signIn(page, site, email);
  return { context, page, email };
}

const dataDir = process.env.QUIBRA_BACKEND_DATA ?? join(import.meta.dirname, "../../../.local/backend");
const pgPort = process.env.QUIBRA_PG_PORT ?? "54322";

/** Runs SQL as the database owner and returns the rows as JSON values. */
export function sql<T = unknown>(statement: string): T[] {
  const args = ["-X", "-q", "-tA", "-v", "ON_ERROR_STOP=1", "-h", join(dataDir, "run"), "-p", pgPort, "-U", "postgres", "-d", "quibra", "-c", statement];
  const isRoot = process.getuid?.() === 0;
  const out = isRoot
    ? execFileSync("runuser", ["-u", "postgres", "--", "/usr/lib/postgresql/15/bin/psql", ...args], { encoding: "utf8" })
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
  const [row] = sql<{ id: string }>(`SELECT row_to_json(u) FROM (SELECT id FROM auth.users WHERE email = ${lit(email)}) u`);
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
