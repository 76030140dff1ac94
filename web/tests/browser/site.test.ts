import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import ar from "../../src/i18n/messages/ar.json";
import { collectErrors, launchChromium } from "./chromium";

const TITLE = "Quibra - Voice-First Expense Tracking";
const DESCRIPTION = "Track your expenses effortlessly with voice. Just speak and let AI do the rest.";

describe("the pre-rendered site", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  it.each([
    ["/en/sign-in/", "en", "ltr"],
    ["/fr/", "fr", "ltr"],
    ["/es/support/", "es", "ltr"],
    ["/ar/account/settings/", "ar", "rtl"],
  ])("%s declares its language and direction, the fixed title and hydrates cleanly", async (path, lang, dir) => {
    const page = await browser.newPage();
    const errors = collectErrors(page);
    await page.goto(site + path);
    await page.waitForFunction(() => document.getElementById("root")?.childElementCount);
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      dir: document.documentElement.dir,
      title: document.title,
      description: document.querySelector('meta[name="description"]')?.getAttribute("content"),
    }));
    expect(head).toEqual({ lang, dir, title: TITLE, description: DESCRIPTION });
    // The server markup must already hold the view, not an empty shell.
    const served = await (await fetch(site + path)).text();
    expect(served).toMatch(/<div id="root"><[a-z]/);
    await page.waitForLoadState("networkidle");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("moves between views of one locale inside the page, without reloading", async () => {
    const page = await browser.newPage();
    await page.goto(`${site}/en/sign-in/`);
    await page.waitForLoadState("networkidle");
    await page.evaluate(() => Object.assign(window, { __sameDocument: true }));
    await page.getByRole("link", { name: /Back to home/ }).click();
    await page.waitForURL(`${site}/en`);
    expect(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
    await page.goBack();
    await page.waitForURL(`${site}/en/sign-in/`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Sign in");
    expect(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
    await page.close();
  });

  it("sets Arabic pages in Noto Sans Arabic first and mirrors the back arrow", async () => {
    const page = await browser.newPage();
    await page.goto(`${site}/ar/sign-in/`);
    await page.waitForLoadState("networkidle");
    const font = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(font.split(",")[0]?.replace(/"/g, "").trim()).toBe("Noto Sans Arabic");
    expect(await page.evaluate(() => document.fonts.check('16px "Noto Sans Arabic"', "مرحبا"))).toBe(true);
    const back = page.getByRole("link", { name: ar.signIn.backToHome });
    await expect.poll(() => back.textContent()).toMatch(/^\s*→/);
    await page.close();
  });

  it.each(["/en/sign-in/", "/ar/sign-in/", "/en/", "/es/support/", "/404.html"])(
    "%s preloads the faces its first paint uses, each fetched once and used",
    async (path) => {
      const page = await browser.newPage();
      await page.goto(site + path);
      await page.waitForLoadState("networkidle");
      const seen = await page.evaluate(async () => {
        await document.fonts.ready;
        const name = (url: string) => url.slice(url.lastIndexOf("/") + 1);
        return {
          preloaded: [...document.querySelectorAll<HTMLLinkElement>('link[rel="preload"][as="font"]')].map((l) =>
            name(l.href),
          ),
          fetched: performance
            .getEntriesByType("resource")
            .map((e) => name(e.name))
            .filter((n) => n.endsWith(".woff2")),
          loaded: [...document.fonts]
            .filter((f) => f.status === "loaded")
            .map((f) => `${f.family.replace(/"/g, "")} ${f.weight}`),
        };
      });
      expect(seen.preloaded.length).toBeGreaterThan(0);
      const face = (file: string) => {
        const [, family, weight] = /^(inter-latin|noto-sans-arabic-arabic)-(\d00)-normal-/.exec(file) ?? [];
        return `${family === "inter-latin" ? "Inter" : "Noto Sans Arabic"} ${weight}`;
      };
      for (const file of seen.preloaded) {
        expect(seen.loaded, file).toContain(face(file));
        expect(
          seen.fetched.filter((f) => f === file),
          file,
        ).toHaveLength(1);
      }
      await page.close();
    },
  );

  it.each(["/", "/index.html", "/auth/callback"])("%s is not part of the site", async (path) => {
    expect((await fetch(site + path)).status).toBe(404);
  });
});
