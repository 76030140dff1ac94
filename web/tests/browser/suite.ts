// The set-up every browser test shares: one Chromium per file, the site's address, pages on the
// fixed clock, and users signed in both in the page and in a backend client of their own.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import { BUILD_SETTINGS } from "../../src/config";
import { latestMail, signedIn } from "../integration/backend";
import { fixClock } from "../support/clock";
import { contextWithCallback } from "./auth-callback";
import { launchChromium } from "./chromium";

export const BACKEND = BUILD_SETTINGS.backendUrl;

type ContextOptions = Parameters<Browser["newContext"]>[0];

export interface BrowserSuite {
  readonly browser: Browser;
  /** The built site's address, e.g. http://127.0.0.1:PORT (no trailing slash). */
  readonly site: string;
}

/** Starts one Chromium for the file's tests (with the file's own flags) and closes it after them. */
export function browserSuite(flags: readonly string[] = []): BrowserSuite {
  let browser: Browser | undefined;
  const site = inject("siteUrl");
  beforeAll(async () => {
    browser = await launchChromium(flags);
  });
  afterAll(async () => browser?.close());
  return {
    get browser() {
      if (!browser) throw new Error("the browser starts in beforeAll");
      return browser;
    },
    site,
  };
}

/** A fresh context on the fixed clock, whose e-mailed links come back to the sign-in view. */
export async function newContext({ browser, site }: BrowserSuite, options: ContextOptions = {}) {
  const context = await contextWithCallback(browser, site, options);
  await fixClock(context);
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

export interface SignedInPage {
  context: BrowserContext;
  page: Page;
  email: string;
  userId: string;
  /** A backend client signed in as the same user: arrange and read the user's rows through it. */
  db: BackendClient;
}

/** A new user, signed in in a page of its own (on Home) and in a backend client. */
export async function signedInPage(
  suite: BrowserSuite,
  tag: string,
  options: ContextOptions = {},
): Promise<SignedInPage> {
  const { client: db, email } = await signedIn(tag);
  const { user } = await db.auth.getUser();
  if (!user) throw new Error(`no user for ${email}`);
  const context = await newContext(suite, options);
  const page = await context.newPage();
  await signIn(page, suite.site, email);
  return { context, page, email, userId: user.id, db };
}

/** The data of a read through the client, or the failure as an exception: tests want the rows. */
export async function rows<T>(read: PromiseLike<{ data: T | null; error: { message: string } | null }>): Promise<T> {
  const { data, error } = await read;
  if (error) throw new Error(`read failed: ${error.message}`);
  return data as T;
}
