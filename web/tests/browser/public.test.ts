// The public pages: every page in every locale draws all its texts and passes an accessibility
// check; the language menu, the theme button, the section links and the step arrows; screenshots
// of each page (English and Arabic, light and dark) in test-results/screenshots for a person to look at.
import { mkdir } from "node:fs/promises";
import { createRequire } from "node:module";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { AxeResults } from "axe-core";
import { collectErrors } from "./chromium";
import { FIXED_NOW } from "../support/clock";
import { browserSuite, newContext } from "./suite";

const PAGES = ["/", "/support/", "/delete-account/", "/privacy/", "/terms/"];
const LOCALES = ["en", "fr", "es", "ar"];
const SCREENSHOTS = join(import.meta.dirname, "../../test-results/screenshots");
const AXE = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

/** The WCAG A and AA rules axe finds broken on the page, with the elements at fault. */
async function accessibilityFaults(page: Page): Promise<string[]> {
  await page.addScriptTag({ path: AXE });
  const results = await page.evaluate(() =>
    (window as unknown as { axe: { run: (o: unknown) => Promise<AxeResults> } }).axe.run({
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
    }),
  );
  return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

async function settle(page: Page) {
  await page.waitForLoadState("networkidle");
  await page.waitForFunction(() => document.querySelector("[data-theme-toggle]:not([data-theme-toggle=pending])"));
  await page.evaluate(() => document.fonts.ready);
}

describe("public pages", () => {
  const suite = browserSuite();
  const { site } = suite;

  const cases = LOCALES.flatMap((locale) => PAGES.map((path) => [locale, path] as const));
  it.each(cases)("/%s%s draws every text and passes axe", async (locale, path) => {
    const isShown = locale === "en" || locale === "ar";
    const context = await newContext(suite, { colorScheme: "light" });
    const page = await context.newPage();
    const errors = collectErrors(page);
    await page.goto(`${site}/${locale}${path}`);
    await settle(page);
    // A key without text shows as its dotted path and is reported on the console.
    expect(errors).toEqual([]);
    expect(await page.locator("h1").count()).toBe(1);
    expect(await accessibilityFaults(page)).toEqual([]);

    const name = `${locale}-${path.replace(/\//g, "") || "home"}`;
    if (isShown) {
      await mkdir(SCREENSHOTS, { recursive: true });
      await page.screenshot({ path: join(SCREENSHOTS, `${name}-light.png`), fullPage: true });
      await page.emulateMedia({ colorScheme: "dark" });
      await expect.poll(() => page.evaluate(() => document.documentElement.className)).toContain("dark");
      // The switch is instant: no colour is caught half-way through a fade.
      expect(await page.evaluate(() => document.getAnimations().filter((a) => a instanceof CSSTransition).length)).toBe(
        0,
      );
      expect(await accessibilityFaults(page)).toEqual([]);
      await page.screenshot({ path: join(SCREENSHOTS, `${name}-dark.png`), fullPage: true });
    }
    await context.close();
  });

  it("choosing Français on the English Support page shows the French one in place of it", async () => {
    const context = await newContext(suite);
    const page = await context.newPage();
    await page.goto(`${site}/en/privacy/`);
    await page.goto(`${site}/en/support/`);
    await settle(page);
    const entries = await page.evaluate(() => history.length);
    await page.locator("[data-language-menu]").click();
    const items = page.getByRole("menuitem");
    expect(await items.allTextContents()).toEqual(["🇬🇧English", "🇫🇷Français", "🇸🇦العربية", "🇪🇸Español"]);
    await page.getByRole("menuitem", { name: "Français" }).click();
    await page.waitForURL(`${site}/fr/support/`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Assistance");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("fr");
    expect(await page.evaluate(() => history.length)).toBe(entries);
    await page.goBack();
    await page.waitForURL(`${site}/en/privacy/`);
    await context.close();
  });

  it.each([
    ["ar", "←", "rtl"],
    ["en", "→", "ltr"],
  ])("the %s home page's step arrows point to the next step", async (locale, arrow, dir) => {
    const context = await newContext(suite, { viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    await page.goto(`${site}/${locale}/`);
    await settle(page);
    const steps = await page.evaluate(() =>
      [...document.querySelectorAll("#how-it-works ol > li")].map((li) => {
        const card = li.firstElementChild!.getBoundingClientRect();
        const arrow = li.querySelector("[data-step-arrow]");
        return { card: card.left, arrow: arrow?.textContent, arrowLeft: arrow?.getBoundingClientRect().left };
      }),
    );
    expect(steps.map((s) => s.arrow)).toEqual([arrow, arrow, undefined]);
    // Reading on, the next card lies in the direction the arrow points.
    const [first, second] = steps;
    if (dir === "rtl") expect(second!.card).toBeLessThan(first!.arrowLeft!);
    else expect(second!.card).toBeGreaterThan(first!.arrowLeft!);
    await context.close();
  });

  it("narrow windows keep the bar to the logo, the language, the theme and Sign In", async () => {
    const context = await newContext(suite, { viewport: { width: 390, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${site}/ar/`);
    await settle(page);
    expect(await page.locator("header a[href$='#features']").isVisible()).toBe(false);
    expect(await page.locator("header a[target=_blank]").isVisible()).toBe(false);
    // Nothing sticks out sideways.
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
    await mkdir(SCREENSHOTS, { recursive: true });
    await page.screenshot({ path: join(SCREENSHOTS, "ar-home-narrow.png") });
    await context.close();
  });

  it("the theme button stores the choice and the next page starts in it", async () => {
    const context = await newContext(suite, { colorScheme: "light" });
    const page = await context.newPage();
    await page.goto(`${site}/en/terms/`);
    await settle(page);
    const toggle = page.getByRole("button", { name: "Toggle dark mode" });
    expect(await toggle.getAttribute("data-theme-toggle")).toBe("light");
    await toggle.click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("theme"))).toBe("dark");
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    expect(await toggle.getAttribute("data-theme-toggle")).toBe("dark");
    await page.goto(`${site}/en/privacy/`);
    await settle(page);
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await page.getByRole("button", { name: "Toggle dark mode" }).click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("theme"))).toBe("light");
    await context.close();
  });

  it("the section links scroll the home page, and open it at the section from elsewhere", async () => {
    const context = await newContext(suite, { viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const inView = (id: string) =>
      page.evaluate((id) => {
        const top = document.getElementById(id)!.getBoundingClientRect().top;
        return top >= 0 && top < 120;
      }, id);
    await page.goto(`${site}/en/support/`);
    await settle(page);
    await page.locator("header").getByRole("link", { name: "Features" }).click();
    await page.waitForURL(`${site}/en/#features`);
    await expect.poll(() => inView("features")).toBe(true);
    await page.locator("header").getByRole("link", { name: "How It Works" }).click();
    await expect.poll(() => inView("how-it-works")).toBe(true);
    expect(page.url()).toBe(`${site}/en/#how-it-works`);
    await context.close();
  });

  it("the footer's Support writes an e-mail and its legal links name the current page", async () => {
    // The year is the page's own: the fixed clock's, not the one the site was built in.
    const context = await newContext(suite);
    const page = await context.newPage();
    await page.goto(`${site}/es/privacy/`);
    await settle(page);
    const footer = page.locator("footer");
    expect(await footer.locator('a[href^="mailto:"]').getAttribute("href")).toBe("mailto:support@quibra.app");
    expect(await footer.locator("a[aria-current=page]").getAttribute("href")).toBe("/es/privacy");
    expect(await footer.textContent()).toContain(`© ${FIXED_NOW.getFullYear()}`);
    await context.close();
  });
});
