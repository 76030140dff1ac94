import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { BUILD_SETTINGS } from "../../src/config";
import { FIXED_NOW, fixedNowSeconds } from "../support/clock";
import { ownerDb } from "../support/owner-db";
import { collectErrors } from "./chromium";
import { BACKEND, browserSuite, newContext, signedInPage } from "./suite";

const ENTRIES = [
  ["Home", "/en/account"],
  ["Stats", "/en/account/dashboard"],
  ["Debts", "/en/account/debts"],
  ["Recurring", "/en/account/recurring"],
  ["Integrations", "/en/account/integrations"],
  ["Settings", "/en/account/settings"],
] as const;

const SESSION_KEY = `sb-${new URL(BACKEND).hostname.split(".")[0]}-auth-token`;
const rootTheme = (page: Page) =>
  page.evaluate(() => [document.documentElement.className, document.documentElement.style.colorScheme]);
const sidebarWidth = async (page: Page) => (await page.locator('aside[data-sidebar="sidebar"]').boundingBox())?.width;
const currentEntry = (page: Page) => page.locator('nav a[aria-current="page"]').allTextContents();

describe("the account shell", () => {
  const suite = browserSuite();
  const { site } = suite;

  it.each([
    ["/en/account/settings/", "/en/sign-in"],
    ["/en/account/", "/en/sign-in"],
    ["/ar/account/debts/", "/ar/sign-in"],
  ])("signed out, %s lands on sign-in", async (path, target) => {
    const context = await newContext(suite);
    const page = await context.newPage();
    const errors = collectErrors(page);
    await page.goto(site + path);
    await page.waitForURL(`${site}${target}`);
    expect(await page.locator("nav a[aria-current]").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("highlights the current entry and keeps one shell and its cache across the signed-in views", async () => {
    const { page, context } = await signedInPage(suite, "nav", { viewport: { width: 1280, height: 860 } });
    const errors = collectErrors(page);
    let settingsReads = 0;
    page.on("request", (r) => {
      if (r.url().startsWith(`${BACKEND}/rest/v1/settings`)) settingsReads++;
    });
    await page.locator('aside[data-sidebar="sidebar"]').waitFor();
    await page.evaluate(() => Object.assign(window, { __aside: document.querySelector("aside") }));
    for (const [label, path] of [...ENTRIES, ...ENTRIES.slice(0, 1)]) {
      await page.getByRole("link", { name: label, exact: true }).click();
      await page.waitForURL(site + path);
      await expect.poll(() => currentEntry(page)).toEqual([label]);
    }
    // Other views read the settings row under their own keys; what matters here is that the
    // Settings view's read from the first visit is served from the cache on the second.
    settingsReads = 0;
    await page.getByRole("link", { name: "Settings", exact: true }).click();
    await page.locator('[data-view="settings"] [role="tablist"]').waitFor();
    // The same sidebar element throughout: the shell was never re-created.
    expect(
      await page.evaluate(
        () => document.querySelector("aside") === (window as unknown as { __aside: Element }).__aside,
      ),
    ).toBe(true);
    expect(settingsReads).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("collapses to icons by button, shortcut and rail, with labels as tooltips", async () => {
    const { page, context } = await signedInPage(suite, "collapse", { viewport: { width: 1280, height: 860 } });
    await page.locator('aside[data-sidebar="sidebar"]').waitFor();
    expect(await sidebarWidth(page)).toBe(256);
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    await expect.poll(() => sidebarWidth(page)).toBe(48);
    expect(await page.getByText("Quibra", { exact: true }).isVisible()).toBe(false);
    await page.getByRole("link", { name: "Debts" }).hover();
    await expect.poll(() => page.getByRole("tooltip").textContent()).toBe("Debts");
    // Collapsed, the user menu still shows its whole initial inside the column.
    const initial = await page.getByRole("button", { name: "Account menu" }).locator("span").first().boundingBox();
    expect(initial && initial.x >= 8 && initial.x + initial.width <= 40 && initial.width === 32).toBe(true);
    await page.screenshot({ path: "test-results/screenshots/shell-collapsed-en.png" });
    await page.keyboard.press("Control+b");
    await expect.poll(() => sidebarWidth(page)).toBe(256);
    await page.keyboard.press("Meta+b");
    await expect.poll(() => sidebarWidth(page)).toBe(48);
    await page.locator('[data-sidebar="rail"]').click({ force: true });
    await expect.poll(() => sidebarWidth(page)).toBe(256);
    // Every entry is reachable by keyboard.
    await page.getByRole("link", { name: "Home" }).focus();
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Stats");
    await context.close();
  });

  it("on a narrow window the sidebar is a drawer that the header opens and a choice closes", async () => {
    const { page, context } = await signedInPage(suite, "narrow", { viewport: { width: 390, height: 844 } });
    await page.goto(`${site}/en/account/settings/`);
    await page.locator('[role="tablist"]').waitFor();
    expect(await page.getByRole("link", { name: "Home" }).count()).toBe(0);
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    const drawer = page.getByRole("dialog", { name: "Menu" });
    await drawer.waitFor();
    // It opens on the current entry and closes on Escape, handing focus back to its button.
    expect(
      await page.evaluate(
        () => document.activeElement?.getAttribute("aria-current") && document.activeElement.textContent,
      ),
    ).toBe("Settings");
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label")))
      .toBe("Toggle sidebar");
    await page.keyboard.press("Control+b");
    await drawer.getByRole("link", { name: "Debts" }).click();
    await page.waitForURL(`${site}/en/account/debts`);
    await drawer.waitFor({ state: "detached" });
    await context.close();
  });

  it("a chosen theme applies at once, survives a reload, reaches the sign-in page, and system follows the OS", async () => {
    const { page, context } = await signedInPage(suite, "theme", { colorScheme: "light" });
    expect(await rootTheme(page)).toEqual(["light", "light"]);
    await page.getByRole("button", { name: "Dark", exact: true }).click();
    expect(await rootTheme(page)).toEqual(["dark", "dark"]);
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe("dark");
    await page.reload();
    expect(await rootTheme(page)).toEqual(["dark", "dark"]);
    await page.getByRole("button", { name: "Dark", exact: true }).waitFor();
    expect(await page.getByRole("button", { name: "Dark", exact: true }).getAttribute("aria-pressed")).toBe("true");

    const signInPage = await context.newPage();
    await signInPage.goto(`${site}/en/sign-in/`, { waitUntil: "domcontentloaded" });
    expect(await rootTheme(signInPage)).toEqual(["dark", "dark"]);
    await signInPage.close();

    await page.getByRole("button", { name: "System", exact: true }).click();
    expect(await rootTheme(page)).toEqual(["light", "light"]);
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => rootTheme(page)).toEqual(["dark", "dark"]);
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => rootTheme(page)).toEqual(["light", "light"]);
    await context.close();
  });

  it("names the user by the address, signs out to a public page, and the signed-in area then sends to sign-in", async () => {
    const { page, context, email } = await signedInPage(suite, "menu", {
      viewport: { width: 1280, height: 860 },
    });
    const menu = page.getByRole("button", { name: "Account menu" });
    await menu.waitFor();
    expect(await menu.locator("[data-user=name]").textContent()).toBe(email.split("@")[0]);
    expect(await menu.locator("[data-user=email]").textContent()).toBe(email);
    expect(await menu.textContent()).toMatch(/^M/);
    await menu.click();
    await page.getByRole("menuitem", { name: "Sign out" }).click();
    await page.waitForURL(`${site}/en`);
    expect(await page.evaluate(() => document.cookie.includes("auth-token="))).toBe(false);
    await page.goto(`${site}/en/account/settings/`);
    await page.waitForURL(`${site}/en/sign-in`);
    await context.close();
  });

  it("shows the administrator group only to a super-admin, opening it on admin paths", async () => {
    const { page, context, userId } = await signedInPage(suite, "admin", {
      viewport: { width: 1280, height: 860 },
    });
    await page.locator('aside[data-sidebar="sidebar"]').waitFor();
    await page.waitForLoadState("networkidle");
    expect(await page.locator('[data-nav="admin"]').count()).toBe(0);

    ownerDb.update("user_profiles", { user_id: userId }, { is_super_admin: true });
    await page.reload();
    const group = page.locator('[data-nav="admin"]');
    await group.waitFor();
    expect(await group.getByRole("link").count()).toBe(0);
    await group.getByRole("button", { name: "Admin" }).click();
    expect(await group.getByRole("link").allTextContents()).toEqual(["Dashboard", "Transcription Map"]);
    await context.close();
  });

  it("a session that ends while Stats is shown (signed out elsewhere) brings the user to sign-in", async () => {
    const { context, page: first } = await signedInPage(suite, "ended");
    await first.close();
    const page = await context.newPage();
    await page.clock.install({ time: FIXED_NOW });
    await page.goto(`${site}/en/account/dashboard/`);
    await page.locator('nav a[aria-current="page"]').waitFor();
    // Sign the session out on the server, and let the stored copy run out so the next check refreshes.
    const cookie = (await context.cookies(site)).find((c) => c.name === SESSION_KEY);
    const session = JSON.parse(
      Buffer.from(decodeURIComponent(cookie?.value ?? "").slice("base64-".length), "base64url").toString(),
    ) as {
      access_token: string;
      expires_at: number;
    };
    const logout = await fetch(`${BACKEND}/auth/v1/logout?scope=global`, {
      method: "POST",
      headers: { apikey: BUILD_SETTINGS.publishableKey, authorization: `Bearer ${session.access_token}` },
    });
    expect(logout.status).toBeLessThan(300);
    const expired = { ...session, expires_at: fixedNowSeconds() - 5 };
    await context.addCookies([
      { name: SESSION_KEY, value: `base64-${Buffer.from(JSON.stringify(expired)).toString("base64url")}`, url: site },
    ]);
    await page.clock.runFor(31_000);
    await page.waitForURL(`${site}/en/sign-in`);
    await context.close();
  });

  it("a fresh context without a session never shows a signed-in view", async () => {
    const context = await newContext(suite);
    const page = await context.newPage();
    await page.goto(`${site}/en/account/integrations/`, { waitUntil: "domcontentloaded" });
    expect(await page.locator('[data-shell="placeholder"]').count()).toBe(1);
    await page.waitForURL(`${site}/en/sign-in`);
    await context.close();
  });
});
