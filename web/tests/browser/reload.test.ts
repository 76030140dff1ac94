import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import ar from "../../src/i18n/messages/ar.json";
import en from "../../src/i18n/messages/en.json";
import type { Session } from "../../src/backend/session";
import { signedIn } from "../integration/backend";
import { fixedNowSeconds } from "../support/clock";
import { collectErrors } from "./chromium";
import { browserSuite, newContext, signedInPage } from "./suite";

const suite = browserSuite();
const { site } = suite;
const KEY = "sb-127-auth-token";

const CATALOGS = { en: en.account, ar: ar.account } as const;
type Shown = keyof typeof CATALOGS;

// Each signed-in view with the title its header shows.
const VIEWS: readonly [string, string, (c: (typeof CATALOGS)[Shown]) => string][] = [
  ["Home", "/account", (c) => c.expenses.title],
  ["Stats", "/account/dashboard", (c) => c.dashboard.title],
  ["Debts", "/account/debts", (c) => c.debts.title],
  ["Recurring", "/account/recurring", (c) => c.recurring.title],
  ["Integrations", "/account/integrations", (c) => c.integrations.title],
  ["Settings", "/account/settings", (c) => c.settings.title],
  ["Import", "/account/import", (c) => c.import.title],
];

const CASES = (["en", "ar"] as const).flatMap((locale) =>
  VIEWS.map(([name, path, title]) => [locale, name, path, title(CATALOGS[locale])] as const),
);

/** Every address the page's main frame showed, in order. */
function addresses(page: Page): string[] {
  const seen: string[] = [];
  page.on("framenavigated", (frame) => {
    if (frame === page.mainFrame()) seen.push(new URL(frame.url()).pathname + new URL(frame.url()).search);
  });
  return seen;
}

async function showsView(page: Page, title: string) {
  await page.getByRole("heading", { level: 1, name: title, exact: true }).waitFor();
}

describe("a full load keeps the user's place", () => {
  it.each(CASES)("%s: a reload of %s stays on it", async (locale, _name, path, title) => {
    const { page, context } = await signedInPage(suite, `reload-${locale}`);
    const errors = collectErrors(page);
    const address = `/${locale}${path}/`;
    await page.goto(`${site}${address}`);
    await showsView(page, title);
    const seen = addresses(page);
    await page.reload();
    await showsView(page, title);
    await page.waitForLoadState("networkidle");
    expect(new URL(page.url()).pathname).toBe(address);
    // Nothing else, neither the sign-in view nor Home, was shown on the way.
    expect(seen.filter((shown) => shown.replace(/\/?(\?.*)?$/, "") !== `/${locale}${path}`)).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it.each(["en", "ar"] as const)("%s: a new window opened on a deep address lands on it", async (locale) => {
    const { page, context } = await signedInPage(suite, `deep-${locale}`);
    await page.close();
    const cold = await context.newPage();
    const seen = addresses(cold);
    await cold.goto(`${site}/${locale}/account/debts/?from=outside`);
    await showsView(cold, CATALOGS[locale].debts.title);
    await cold.waitForLoadState("networkidle");
    expect(new URL(cold.url()).pathname).toBe(`/${locale}/account/debts/`);
    expect(seen.filter((shown) => !shown.startsWith(`/${locale}/account/debts/`))).toEqual([]);
    await context.close();
  });

  it.each(["en", "ar"] as const)("%s: a deep address with an expired session still goes to sign-in", async (locale) => {
    const { client, storage } = await signedIn(`expired-deep-${locale}`);
    const session = JSON.parse(storage.getItem(KEY)!) as Session;
    // Signed out elsewhere: the refresh token is revoked and the access token has run out.
    expect((await client.auth.signOut()).error).toBeNull();
    const context = await newContext(suite);
    await context.addCookies([
      {
        name: KEY,
        value: `base64-${Buffer.from(JSON.stringify({ ...session, expires_at: fixedNowSeconds() - 5 })).toString("base64url")}`,
        url: site,
      },
    ]);
    const page = await context.newPage();
    await page.goto(`${site}/${locale}/account/settings/`);
    await page.waitForURL((url) => url.pathname.startsWith(`/${locale}/sign-in`));
    expect(await page.getByRole("heading", { level: 1, name: CATALOGS[locale].settings.title }).count()).toBe(0);
    await context.close();
  });
});
