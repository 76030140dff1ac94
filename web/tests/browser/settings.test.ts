import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Category, UserSettings, Wallet } from "../../src/backend/rows";
import { collectErrors, launchChromium } from "./chromium";
import { eventually, lit, signedInPage, sql, userIdOf } from "./shell-helpers";

type ListedRow = Category & Partial<Pick<Wallet, "monthly_goal">>;

function categoriesOf(userId: string): ListedRow[] {
  return sql<ListedRow>(
    `SELECT row_to_json(c) FROM (SELECT * FROM public.categories WHERE user_id = ${lit(userId)} ORDER BY sort_order, id) c`,
  );
}

function walletsOf(userId: string): ListedRow[] {
  return sql<ListedRow>(
    `SELECT row_to_json(w) FROM (SELECT * FROM public.wallets WHERE user_id = ${lit(userId)} ORDER BY sort_order, id) w`,
  );
}

type SettingsRow = Pick<UserSettings, "enabled_currencies" | "dictionary_words" | "spoken_language_variant_id">;

function settingsOf(userId: string): SettingsRow | undefined {
  return sql<SettingsRow>(
    `SELECT row_to_json(s) FROM (SELECT * FROM public.settings WHERE user_id = ${lit(userId)}) s`,
  )[0];
}

/** Names of the listed rows, top to bottom. */
function listedNames(page: Page, kind: "categories" | "wallets"): Promise<string[]> {
  return page.locator(`[data-list="${kind}"] [data-field="name"]`).allTextContents();
}

async function openSettings(page: Page, site: string, locale = "en"): Promise<void> {
  await page.goto(`${site}/${locale}/account/settings/`);
  await page.locator('[role="tablist"]').waitFor();
}

describe("the Settings view", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  it("adds, edits, moves, disables and deletes a category, in the list and in the data", async () => {
    const { page, context, email } = await signedInPage(browser, site, "categories");
    const errors = collectErrors(page);
    const userId = userIdOf(email);
    await openSettings(page, site);
    await page.getByRole("tab", { name: "Categories" }).click();
    const before = await listedNames(page, "categories");
    expect(before).toEqual(categoriesOf(userId).map((c) => c.name));

    // Add, with an icon from the grid and a colour swatch; the name is kept as typed.
    await page.getByRole("button", { name: "Add category" }).click();
    const dialog = page.getByRole("dialog", { name: "New category" });
    await expect.poll(() => dialog.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await dialog.getByPlaceholder("Category name").fill(" Pets ");
    await dialog.locator("[data-chosen-icon]").click();
    await page.locator('[data-icon="pawprint.fill"]').click();
    await dialog.locator('[data-color="#A2845E"]').click();
    await dialog.getByPlaceholder("Optional description").fill("Food and vet");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => listedNames(page, "categories")).toEqual([...before, " Pets "]);
    const added = categoriesOf(userId).find((c) => c.name === " Pets ");
    expect(added).toMatchObject({
      icon: "pawprint.fill",
      color_hex: "#A2845E",
      description: "Food and vet",
      is_enabled: true,
      is_protected: false,
    });
    expect(added?.sort_order).toBe(
      Math.max(
        ...categoriesOf(userId)
          .filter((c) => c.id !== added?.id)
          .map((c) => c.sort_order),
      ) + 1,
    );
    expect(added?.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    // Edit: rename, disable, empty the description.
    await page.getByRole("button", { name: "Edit  Pets " }).click();
    const edit = page.getByRole("dialog", { name: "Edit category" });
    await expect.poll(() => edit.getByPlaceholder("Category name").inputValue()).toBe(" Pets ");
    await edit.getByPlaceholder("Category name").fill("Pets");
    await edit.getByPlaceholder("Optional description").fill("");
    await edit.getByRole("checkbox", { name: "Enabled" }).click();
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(() => page.locator(`[data-row-id="${added?.id}"]`).getAttribute("data-enabled")).toBe("false");
    expect(categoriesOf(userId).find((c) => c.id === added?.id)).toMatchObject({
      name: "Pets",
      description: null,
      is_enabled: false,
    });

    // Move the new row up past its neighbour: two updates of sort_order alone, both sent before
    // either answers, and only the two values are exchanged.
    const ordersBefore = categoriesOf(userId);
    const patches: { url: string; body: string | null; answered: boolean }[] = [];
    page.on("request", (r) => {
      if (r.method() === "PATCH" && r.url().includes("/rest/v1/categories"))
        patches.push({ url: r.url(), body: r.postData(), answered: false });
    });
    page.on("requestfinished", (r) => {
      const sent = patches.find((p) => p.url === r.url());
      if (sent && patches.length < 2) sent.answered = true;
    });
    await page.getByRole("button", { name: "Move up Pets" }).click();
    await expect
      .poll(() => listedNames(page, "categories"))
      .toEqual([...before.slice(0, -1), "Pets", before[before.length - 1]]);
    const ordersAfter = categoriesOf(userId);
    const changed = ordersAfter.filter((c) => ordersBefore.find((b) => b.id === c.id)?.sort_order !== c.sort_order);
    expect(changed.map((c) => c.name).sort()).toEqual(["Other", "Pets"].sort());
    expect(patches.map((p) => [new URL(p.url).searchParams.get("id"), JSON.parse(p.body ?? "null")]).sort()).toEqual(
      [
        [`eq.${added?.id}`, { sort_order: ordersBefore.find((c) => c.id === "other")?.sort_order }],
        ["eq.other", { sort_order: added?.sort_order }],
      ].sort(),
    );
    expect(patches.every((p) => new URL(p.url).searchParams.get("user_id") === `eq.${userId}` && !p.answered)).toBe(
      true,
    );

    // Delete: one press, no confirmation.
    await page.getByRole("button", { name: "Delete Pets" }).click();
    await expect.poll(() => listedNames(page, "categories")).toEqual(before);
    expect(categoriesOf(userId).some((c) => c.id === added?.id)).toBe(false);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("the dialog traps focus, closes on Escape, and stays open with its fields when the write fails", async () => {
    const { page, context, email } = await signedInPage(browser, site, "dialog");
    const userId = userIdOf(email);
    await openSettings(page, site);
    await page.getByRole("tab", { name: "Categories" }).focus();
    await page.keyboard.press("Enter");
    const add = page.getByRole("button", { name: "Add category" });
    await add.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "New category" });
    await dialog.waitFor();
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
    }
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Add category");

    const count = categoriesOf(userId).length;
    await page.route("**/rest/v1/categories", (route) =>
      route.request().method() === "POST" ? route.abort("connectionrefused") : route.fallback(),
    );
    await add.click();
    await dialog.getByPlaceholder("Category name").fill("Offline");
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => dialog.getByRole("button", { name: "Save" }).isEnabled()).toBe(true);
    expect(await dialog.getByPlaceholder("Category name").inputValue()).toBe("Offline");
    expect(categoriesOf(userId)).toHaveLength(count);
    await context.close();
  });

  it("a protected category has no move or delete buttons but can be edited; its neighbour moves past it", async () => {
    const { page, context, email } = await signedInPage(browser, site, "protected");
    const userId = userIdOf(email);
    await openSettings(page, site);
    await page.getByRole("tab", { name: "Categories" }).click();
    const row = page.locator('[data-row-id="other"]');
    await row.waitFor();
    expect(categoriesOf(userId).find((c) => c.id === "other")?.is_protected).toBe(true);
    expect(await row.getByRole("button", { name: /Move|Delete/ }).count()).toBe(0);
    expect(await row.getByLabel("Protected").count()).toBe(1);
    await row.getByRole("button", { name: "Edit Other" }).click();
    await page.getByRole("dialog").getByPlaceholder("Category name").fill("Misc");
    await page.getByRole("dialog").getByRole("button", { name: "Save" }).click();
    await expect.poll(() => page.locator('[data-row-id="other"] [data-field="name"]').textContent()).toBe("Misc");
    // The row above the protected one moves down past it.
    const names = await listedNames(page, "categories");
    const above = names[names.length - 2] ?? "";
    await page.getByRole("button", { name: `Move down ${above}` }).click();
    await expect.poll(() => listedNames(page, "categories")).toEqual([...names.slice(0, -2), "Misc", above]);
    await context.close();
  });

  it("wallets store a goal of 0 as 0 and an empty goal as none", async () => {
    const { page, context, email } = await signedInPage(browser, site, "wallets");
    const userId = userIdOf(email);
    await openSettings(page, site);
    await page.getByRole("tab", { name: "Wallets" }).click();
    for (const [name, goal, stored, shown] of [
      ["Savings", "0", 0, "Goal: 0"],
      ["Travel", "", null, null],
      ["Rent", "1250.5", 1250.5, "Goal: 1250.5"],
    ] as const) {
      await page.getByRole("button", { name: "Add wallet" }).click();
      const dialog = page.getByRole("dialog", { name: "New wallet" });
      await dialog.getByPlaceholder("Wallet name").fill(name);
      await dialog.locator('[data-icon="piggybank.fill"]').click();
      await dialog.getByPlaceholder("0.00").fill(goal);
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });
      const wallet = await eventually(
        () => walletsOf(userId).find((w) => w.name === name),
        (w) => w !== undefined,
      );
      expect(wallet).toMatchObject({ monthly_goal: stored, icon: "piggybank.fill" });
      const goalText = page.locator(`[data-row-id="${wallet?.id}"] [data-field="goal"]`);
      await page.locator(`[data-row-id="${wallet?.id}"]`).waitFor();
      expect(shown === null ? await goalText.count() : await goalText.textContent()).toBe(shown === null ? 0 : shown);
    }
    expect(walletsOf(userId).map((w) => w.sort_order)).toEqual([0, 1, 2, 3, 4]);
    await context.close();
  });

  it("saves a spoken-language variant and dictionary words into the settings row", async () => {
    const { page, context, email } = await signedInPage(browser, site, "language");
    const userId = userIdOf(email);
    await openSettings(page, site);
    const save = page.getByRole("button", { name: "Save" });
    expect(await save.isDisabled()).toBe(true);
    await page.getByRole("combobox", { name: "Language" }).click();
    await page.getByRole("option", { name: "English" }).click();
    // The group's first variant is chosen, with its provider.
    expect(await page.getByRole("combobox", { name: "Regional variant" }).textContent()).toBe("United States");
    expect(await page.locator("[data-provider]").textContent()).toBe("Provider:Whisper (Groq)");
    await page.getByRole("combobox", { name: "Regional variant" }).click();
    await page.getByRole("option", { name: "India" }).click();
    expect(await page.locator("[data-provider]").textContent()).toBe("Provider:Scribe (ElevenLabs)");
    await save.click();
    await expect.poll(() => settingsOf(userId)?.spoken_language_variant_id).toBe("en-in");
    await expect.poll(() => save.isDisabled()).toBe(true);

    await page.getByRole("tab", { name: "Dictionary" }).click();
    const field = page.getByPlaceholder("Add a word...");
    expect(await page.getByText("No custom words added yet.").count()).toBe(1);
    await field.fill("  Careem ");
    await field.press("Enter");
    await field.fill("careem");
    await page.getByRole("button", { name: "Add word" }).click();
    await field.fill("Careem");
    await field.press("Enter");
    await expect.poll(() => settingsOf(userId)?.dictionary_words).toEqual(["Careem", "careem"]);
    expect(await page.locator("[data-word]").allTextContents()).toEqual(["Careem", "careem"]);
    await page.getByRole("button", { name: "Remove careem", exact: true }).click();
    await expect.poll(() => settingsOf(userId)?.dictionary_words).toEqual(["Careem"]);
    await context.close();
  });

  it("a saved variant that is no longer offered shows no language and can be cleared to none", async () => {
    const { page, context, email } = await signedInPage(browser, site, "retired");
    const userId = userIdOf(email);
    sql(`INSERT INTO public.spoken_language_variants (id, localized_name, display_name, provider, iso_language_code, is_active, sort_order)
         VALUES ('zz-retired', 'Retired (Nowhere)', 'Nowhere', 'groq_whisper', 'zz', false, 999) ON CONFLICT (id) DO NOTHING`);
    sql(`UPDATE public.settings SET spoken_language_variant_id = 'zz-retired' WHERE user_id = ${lit(userId)}`);
    await openSettings(page, site);
    const save = page.getByRole("button", { name: "Save" });
    expect(await page.getByRole("combobox", { name: "Language" }).textContent()).toBe("Select a language");
    expect(await page.getByRole("combobox", { name: "Regional variant" }).isDisabled()).toBe(true);
    expect(await page.locator("[data-provider]").count()).toBe(0);
    expect(await save.isDisabled()).toBe(true);
    await page.getByRole("combobox", { name: "Language" }).click();
    await page.getByRole("option", { name: "Select a language" }).click();
    expect(await save.isEnabled()).toBe(true);
    await save.click();
    await expect.poll(() => settingsOf(userId)?.spoken_language_variant_id).toBeNull();
    await context.close();
  });

  it("moving a currency to the top makes it Main, in the list and in the data", async () => {
    const { page, context, email } = await signedInPage(browser, site, "currencies");
    const userId = userIdOf(email);
    await openSettings(page, site);
    await page.getByRole("tab", { name: "Currencies" }).click();
    const selected = page.locator('[data-section="selected"] li');
    expect(await selected.evaluateAll((items) => items.map((i) => i.getAttribute("data-code")))).toEqual([
      "USD",
      "EUR",
      "MAD",
    ]);
    expect(await page.locator('[data-section="selected"] h3').textContent()).toBe("Selected (3)");
    await page.getByRole("button", { name: "Move up EUR" }).click();
    await expect.poll(() => settingsOf(userId)?.enabled_currencies).toEqual(["EUR", "USD", "MAD"]);
    expect(await page.locator('[data-section="selected"] li[data-code="EUR"]').textContent()).toContain("Main");
    expect(await page.locator('[data-section="selected"] li[data-code="USD"]').textContent()).not.toContain("Main");

    // Search keeps its text while a found currency is added, and the added one leaves the result.
    await page.getByPlaceholder("Search currencies...").fill("pound");
    const found = page.locator('[data-section="available"] button[data-code]');
    const codes = await found.evaluateAll((b) => b.map((x) => x.getAttribute("data-code")));
    expect(codes).toContain("GBP");
    await page.locator('[data-section="available"] button[data-code="GBP"]').click();
    expect(await page.getByPlaceholder("Search currencies...").inputValue()).toBe("pound");
    await expect.poll(() => settingsOf(userId)?.enabled_currencies).toEqual(["EUR", "USD", "MAD", "GBP"]);
    expect(await page.locator('[data-section="available"] button[data-code="GBP"]').count()).toBe(0);

    for (const code of ["EUR", "USD", "MAD", "GBP"]) await page.getByRole("button", { name: `Remove ${code}` }).click();
    await expect.poll(() => settingsOf(userId)?.enabled_currencies).toEqual([]);
    expect(await page.locator('[data-section="selected"]').count()).toBe(0);
    await context.close();
  });

  it("without a settings row shows only the title and the no-settings text", async () => {
    const { page, context, email } = await signedInPage(browser, site, "nosettings");
    sql(`DELETE FROM public.settings WHERE user_id = ${lit(userIdOf(email))}`);
    await page.goto(`${site}/en/account/settings/`);
    await page.getByText("No settings found. Please sign in to configure your account.").waitFor();
    expect(await page.getByRole("heading", { level: 1 }).textContent()).toBe("Settings");
    expect(await page.locator('[role="tablist"]').count()).toBe(0);
    await context.close();
  });

  it("the Arabic settings page runs right to left", async () => {
    const { page, context } = await signedInPage(browser, site, "arabic", { viewport: { width: 1280, height: 860 } });
    await openSettings(page, site, "ar");
    expect(await page.evaluate(() => [document.documentElement.dir, document.documentElement.lang])).toEqual([
      "rtl",
      "ar",
    ]);
    // The sidebar stands on the right, the tabs run from the right.
    const sidebar = await page.locator('aside[data-sidebar="sidebar"]').boundingBox();
    expect(sidebar && sidebar.x + sidebar.width).toBeGreaterThan(1270);
    const tabs = await page.getByRole("tab").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().x));
    expect(tabs).toEqual([...tabs].sort((a, b) => b - a));
    await context.close();
  });

  describe("screenshots", () => {
    for (const locale of ["en", "ar"] as const) {
      for (const theme of ["light", "dark"] as const) {
        for (const [size, viewport] of [
          ["wide", { width: 1280, height: 860 }],
          ["narrow", { width: 390, height: 844 }],
        ] as const) {
          it(`${locale} ${theme} ${size}`, async () => {
            const { page, context } = await signedInPage(browser, site, `shot-${locale}-${theme}-${size}`, {
              viewport,
              colorScheme: theme,
            });
            const errors = collectErrors(page);
            await openSettings(page, site, locale);
            const shot = (what: string) =>
              page.screenshot({
                path: `test-results/screenshots/settings-${what}-${locale}-${theme}-${size}.png`,
                fullPage: true,
              });
            await page.getByRole("tab").nth(2).click();
            await page.locator('[data-section="selected"]').waitFor();
            await shot("currencies");
            await page.getByRole("tab").nth(3).click();
            await page.locator('[data-list="categories"]').waitFor();
            await shot("categories");
            await page.locator('[data-list="categories"] li').first().getByRole("button").nth(2).click();
            await page.getByRole("dialog").locator("[data-chosen-icon]").click();
            await page.locator("[data-icon]").first().waitFor();
            await shot("category-dialog");
            expect(await page.evaluate(() => document.documentElement.className)).toContain(theme);
            expect(errors).toEqual([]);
            await context.close();
          });
        }
      }
    }
  });
});
