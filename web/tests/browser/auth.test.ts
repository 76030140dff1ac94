import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Session } from "../../src/backend/session";
import { BUILD_SETTINGS } from "../../src/config";
import { latestMail, signedIn, uniqueEmail } from "../integration/backend";
import { contextWithCallback } from "./auth-callback";
import { collectErrors, launchChromium } from "./chromium";

const KEY = "sb-127-auth-token";
const BACKEND = BUILD_SETTINGS.backendUrl;
const en = {
  sendLink: "Sign in by email",
  checkEmail: "Check your email",
  differentEmail: "Use a different email",
  error: "Failed to send the link. Please try again.",
  linkExpired: "This sign-in link is invalid or has expired. Enter your email to get a new one.",
  authFailed: "Sign-in failed. Please request a new link.",
};

let browser: Browser;
const site = inject("siteUrl");

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => browser?.close());

describe("signing in with Chromium", () => {
  const newContext = () => contextWithCallback(browser, site);

  const sessionCookie = (session: object) => ({
    name: KEY,
    value: `base64-${Buffer.from(JSON.stringify(session)).toString("base64url")}`,
    url: site,
  });

  async function storedSession(context: BrowserContext): Promise<Session | null> {
    const cookie = (await context.cookies(site)).find((c) => c.name === KEY);
    if (!cookie) return null;
    return JSON.parse(
      Buffer.from(decodeURIComponent(cookie.value).slice("base64-".length), "base64url").toString(),
    ) as Session;
  }

  function countRefreshes(page: Page): () => number {
    let count = 0;
    page.on("request", (r) => {
      if (r.url().startsWith(`${BACKEND}/auth/v1/token?grant_type=refresh_token`)) count++;
    });
    return () => count;
  }

  it("an e-mailed link signs the user in and lands on Home; the session survives a reload", async () => {
    const context = await newContext();
    const page = await context.newPage();
    const errors = collectErrors(page);
    await page.goto(`${site}/en/sign-in/`);
    await page.waitForLoadState("networkidle");
    const email = uniqueEmail("chromium");
    await page.getByRole("textbox").fill(email);
    await page.getByRole("button", { name: en.sendLink }).click();
    await page.getByRole("heading", { name: en.checkEmail }).waitFor();
    expect((await context.cookies(site)).some((c) => c.name === `${KEY}-code-verifier`)).toBe(true);

    const mail = await latestMail(email);
    expect(mail.link).toContain(`redirect_to=${encodeURIComponent(`${site}/auth/callback`)}`);
    await page.goto(mail.link);
    await page.waitForURL(`${site}/en/account`);
    expect((await storedSession(context))?.user.email).toBe(email);
    expect((await context.cookies(site)).some((c) => c.name === `${KEY}-code-verifier`)).toBe(false);

    await page.goto(`${site}/en/sign-in/`);
    await page.waitForURL(`${site}/en/account`);
    await page.reload();
    await page.waitForLoadState("networkidle");
    expect(page.url()).toBe(`${site}/en/account`);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("an expired access token with a valid refresh token is refreshed once on the way to Home", async () => {
    const { storage } = await signedIn("expired");
    const session = JSON.parse(storage.getItem(KEY)!) as Session;
    const context = await newContext();
    await context.addCookies([sessionCookie({ ...session, expires_at: Math.floor(Date.now() / 1000) - 5 })]);
    const page = await context.newPage();
    const refreshes = countRefreshes(page);
    await page.goto(`${site}/en/sign-in/`);
    await page.waitForURL(`${site}/en/account`);
    await page.waitForLoadState("networkidle");
    expect(refreshes()).toBe(1);
    const after = await storedSession(context);
    expect(after?.refresh_token).not.toBe(session.refresh_token);
    expect(after?.expires_at).toBeGreaterThan(Date.now() / 1000 + 60);
    await context.close();
  });

  it("a revoked refresh token removes the session and the sign-in view stays", async () => {
    const { client, storage } = await signedIn("revoked");
    const session = JSON.parse(storage.getItem(KEY)!) as Session;
    expect((await client.auth.signOut()).error).toBeNull();
    const context = await newContext();
    await context.addCookies([sessionCookie({ ...session, expires_at: Math.floor(Date.now() / 1000) - 5 })]);
    const page = await context.newPage();
    const refreshes = countRefreshes(page);
    await page.goto(`${site}/en/sign-in/`);
    await page.waitForLoadState("networkidle");
    await expect.poll(() => storedSession(context)).toBeNull();
    expect(refreshes()).toBe(1);
    expect(page.url()).toBe(`${site}/en/sign-in/`);
    await page.getByRole("button", { name: en.sendLink }).waitFor();
    await context.close();
  });

  it.each([
    ["link_expired", en.linkExpired],
    ["auth_failed", en.authFailed],
    ["anything_else", en.authFailed],
  ])("?error=%s shows its message once and leaves the address", async (reason, message) => {
    const context = await newContext();
    const page = await context.newPage();
    await page.goto(`${site}/en/sign-in/?error=${reason}`);
    await expect.poll(() => page.getByRole("alert").textContent()).toBe(message);
    expect(page.url()).toBe(`${site}/en/sign-in/`);
    await page.reload();
    await page.waitForLoadState("networkidle");
    expect(await page.getByRole("alert").count()).toBe(0);
    await context.close();
  });

  it("a link request that gets no answer shows the error under the filled field; a sent link can be replaced", async () => {
    const context = await newContext();
    const page = await context.newPage();
    await page.route(`${BACKEND}/auth/v1/otp**`, (route) => route.abort("connectionrefused"));
    await page.goto(`${site}/en/sign-in/`);
    await page.waitForLoadState("networkidle");
    const field = page.getByRole("textbox");
    const send = page.getByRole("button", { name: en.sendLink });
    expect(await send.isDisabled()).toBe(true);
    await field.fill("someone@example.com");
    await send.click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe(en.error);
    expect(await field.inputValue()).toBe("someone@example.com");
    expect((await context.cookies(site)).some((c) => c.name === `${KEY}-code-verifier`)).toBe(false);

    await page.unroute(`${BACKEND}/auth/v1/otp**`);
    await send.click();
    await page.getByRole("heading", { name: en.checkEmail }).waitFor();
    await page.getByRole("button", { name: en.differentEmail }).click();
    expect(await page.getByRole("textbox").inputValue()).toBe("");
    await context.close();
  });

  it.each([
    ["google", "Continue with Google", "&access_type=offline&prompt=consent"],
    ["apple", "Continue with Apple", ""],
  ])(
    "%s outside the host: the page goes to the authorize address and comes back signed in",
    async (provider, button, extra) => {
      const context = await newContext();
      const page = await context.newPage();
      await page.goto(`${site}/en/sign-in/`);
      await page.waitForLoadState("networkidle");
      const [request] = await Promise.all([
        page.waitForRequest((r) => r.url().startsWith(`${BACKEND}/auth/v1/authorize?`)),
        page.getByRole("button", { name: button }).click(),
      ]);
      const callback = encodeURIComponent(`${site}/auth/callback`);
      const expected = `${BACKEND}/auth/v1/authorize?provider=${provider}&redirect_to=${callback}&code_challenge=CHALLENGE&code_challenge_method=s256${extra}`;
      expect(request.url().replace(/code_challenge=[A-Za-z0-9_-]{43}&/, "code_challenge=CHALLENGE&")).toBe(expected);

      // The local backend's stand-in for the provider decides. Its page's own form cannot be used in
      // Chromium: its form-action 'self' policy also blocks the redirect back to the site.
      const email = uniqueEmail(provider);
      const flow = await page.locator('input[name="flow"]').getAttribute("value");
      const decision = await fetch(`${BACKEND}/auth/v1/authorize/decision`, {
        method: "POST",
        headers: { "content-type": "application/x-www-form-urlencoded" },
        body: new URLSearchParams({ flow: flow ?? "", decision: "continue", email, name: "Web User" }).toString(),
        redirect: "manual",
      });
      const back = new URL(decision.headers.get("location") ?? "");
      expect(back.origin + back.pathname).toBe(`${site}/auth/callback`);
      // Standing in for the web deployment's callback page, as for the mailed link.
      await page.goto(`${site}/en/sign-in/${back.search}`);
      await page.waitForURL(`${site}/en/account`);
      expect((await storedSession(context))?.user).toMatchObject({
        email,
        user_metadata: { full_name: expect.any(String) },
      });
      await context.close();
    },
  );
});

describe("the hand-off page", () => {
  it("on a desktop browser moves on to the web callback with the query and fragment", async () => {
    const page = await browser.newPage();
    await page.goto(`${site}/auth/open-app/?code=x#y`);
    await page.waitForURL(`${site}/auth/callback?code=x#y`);
    await page.close();
  });

  it("on a phone waits, then offers the store page and another try", async () => {
    const context = await browser.newContext({
      userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15",
    });
    const page = await context.newPage();
    await page.goto(`${site}/auth/open-app/`);
    await page.getByText("Opening Quibra...").waitFor();
    await page.getByRole("heading", { name: "Get the Quibra App" }).waitFor({ timeout: 5000 });
    expect(await page.getByRole("link", { name: "Download on the App Store" }).getAttribute("href")).toBe(
      BUILD_SETTINGS.storePage,
    );
    expect(await page.getByRole("button", { name: "Try opening again" }).count()).toBe(1);
    expect(page.url()).toBe(`${site}/auth/open-app/`);
    await context.close();
  });
});
