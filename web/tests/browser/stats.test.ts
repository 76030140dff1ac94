import { readFileSync } from "node:fs";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Expense } from "../../src/backend/rows";
import { fixClock } from "../support/clock";
import { collectErrors } from "./chromium";
import { browserSuite, signedInPage, type BrowserSuite } from "./suite";

// Saturday 14 March 2026, half past eight in the evening in Los Angeles: already the 15th in UTC.
const EVENING = new Date("2026-03-15T03:30:00Z");
const ZONE = "America/Los_Angeles";
const TODAY = "2026-03-14";

type NewExpense = Partial<Expense> & Pick<Expense, "amount" | "item" | "date">;
type Arrange = (user: { client: BackendClient; userId: string }) => Promise<void>;

interface StatsUser {
  page: Page;
  context: BrowserContext;
  errors: string[];
}

async function addExpenses(client: BackendClient, userId: string, rows: NewExpense[]) {
  const full = rows.map((row) => ({ currency: "USD", amount_usd: row.amount, user_id: userId, ...row }));
  const { error } = await client.from("expenses").insert(full as never);
  if (error) throw new Error(`arranging expenses failed: ${error.message}`);
}

async function update(
  client: BackendClient,
  table: "settings" | "wallets" | "categories",
  values: object,
  column: string,
  value: string,
) {
  const { error } = await client
    .from(table)
    .update(values as never)
    .eq(column, value);
  if (error) throw new Error(`arranging ${table} failed: ${error.message}`);
}

/** A new account with its rows arranged, signed in at the fixed evening, on the page given. */
async function signedInWith(
  suite: BrowserSuite,
  tag: string,
  arrange: Arrange,
  path: string,
  options: Parameters<Browser["newContext"]>[0] = {},
): Promise<StatsUser> {
  const { db, userId, context, page } = await signedInPage(suite, tag, {
    timezoneId: ZONE,
    acceptDownloads: true,
    ...options,
  });
  await arrange({ client: db, userId });
  await fixClock(context, EVENING);
  const errors = collectErrors(page);
  await page.goto(`${suite.site}${path}`);
  return { page, context, errors };
}

async function statsWith(
  suite: BrowserSuite,
  tag: string,
  arrange: Arrange,
  options: Parameters<Browser["newContext"]>[0] = {},
  locale = "en",
): Promise<StatsUser> {
  const user = await signedInWith(suite, tag, arrange, `/${locale}/account/dashboard/`, options);
  await user.page.locator('[data-view="stats"] [data-section="recent"]').waitFor();
  return user;
}

function headline(page: Page, part: "total" | "count" | "period"): Promise<string> {
  return page.locator(`[data-section=headline] [data-${part}]`).innerText();
}

function tile(page: Page, key: "average" | "vs-previous"): Promise<string> {
  return page.locator(`[data-tile="${key}"] [data-value]`).innerText();
}

function metric(page: Page, key: "expenses" | "top-category" | "active-days"): Promise<string> {
  return page.locator(`[data-card="${key}"] [data-value]`).innerText();
}

function recentItems(page: Page): Promise<string[]> {
  return page.locator("[data-recent] [data-item]").allInnerTexts();
}

async function openPicker(page: Page) {
  await page.locator("[data-range-picker]").click();
  return page.locator("[data-range-popover]");
}

async function exportSummary(page: Page): Promise<Record<string, string>> {
  await page.locator("[data-export]").click();
  const dialog = page.getByRole("dialog", { name: "Export CSV" });
  await dialog.waitFor();
  const rows = await dialog
    .locator("[data-summary]")
    .evaluateAll((items) =>
      items.map((item) => [item.getAttribute("data-summary"), item.querySelector("dd")?.textContent ?? ""]),
    );
  return Object.fromEntries(rows);
}

describe("Stats", () => {
  const suite = browserSuite();

  it("totals the same expenses as Home to the cent, in the main currency", async () => {
    const { page, context, errors } = await signedInWith(
      suite,
      "stats-agrees",
      async ({ client, userId }) => {
        await update(client, "settings", { enabled_currencies: ["MAD", "EUR", "USD"] }, "user_id", userId);
        await addExpenses(client, userId, [
          { amount: 35, currency: "MAD", amount_usd: 35 / 9.95, item: "Taxi", date: TODAY, category_id: "transport" },
          {
            amount: 12.5,
            currency: "EUR",
            amount_usd: 12.5 / 0.92,
            item: "Book",
            date: "2026-03-10",
            wallet_id: "business",
          },
          { amount: 0.335, item: "Gum", date: "2026-03-02", category_id: "food" },
          { amount: 0.335, item: "Gum again", date: "2026-03-02", category_id: "food" },
          // Neither last month nor tomorrow is in the current month.
          { amount: 999, item: "February", date: "2026-02-28" },
          { amount: 999, item: "Tomorrow", date: "2026-03-15" },
        ]);
      },
      "/en/account/",
    );
    const homeTotal = page.locator('[data-card="total-spent"] [data-value]');
    await homeTotal.waitFor();
    // 35 + 12.5 / 0.92 x 9.95 + 2 x 0.335 x 9.95 dirhams: 176.8567...
    expect(await homeTotal.innerText()).toBe("MAD\u00a0176.86");
    expect(await page.locator('[data-card="expense-count"] [data-value]').innerText()).toBe("4");

    await page.getByRole("link", { name: "Stats" }).click();
    await page.locator('[data-view="stats"] [data-section="recent"]').waitFor();
    expect(await headline(page, "total")).toBe("MAD\u00a0177");
    expect(await headline(page, "count")).toBe("4 expenses in this period");
    expect(await metric(page, "top-category")).toBe("Uncategorized");
    expect((await exportSummary(page)).total).toBe("176.86 MAD");
    await page.keyboard.press("Escape");

    // One wallet on both views.
    await page.getByRole("tab", { name: "Business" }).click();
    expect(await headline(page, "total")).toBe("MAD\u00a0135");
    expect((await exportSummary(page)).total).toBe("135.19 MAD");
    await page.keyboard.press("Escape");
    await page.getByRole("link", { name: "Home" }).click();
    await page.getByRole("tab", { name: "Business" }).click();
    await expect.poll(() => homeTotal.innerText()).toBe("MAD\u00a0135.19");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("refuses days after today and takes a picked pair of days as the range", async () => {
    const { page, context } = await statsWith(suite, "stats-picker", ({ client, userId }) =>
      addExpenses(client, userId, [
        { amount: 10, item: "Today", date: TODAY },
        { amount: 20, item: "Tenth", date: "2026-03-10" },
        { amount: 40, item: "Ninth", date: "2026-03-09" },
        { amount: 80, item: "Last year", date: "2025-12-31" },
      ]),
    );
    expect(await page.locator("[data-range-picker]").innerText()).toBe("Mar 1, 2026 - Mar 14, 2026");
    expect(await headline(page, "period")).toBe("Mar 1 - Mar 14, 2026");

    const popover = await openPicker(page);
    const tomorrow = popover.getByRole("button", { name: /March 15th, 2026/ });
    expect(await tomorrow.isDisabled()).toBe(true);
    expect(await popover.getByRole("button", { name: /next month/i }).isDisabled()).toBe(true);
    await tomorrow.click({ force: true });
    expect(await headline(page, "total")).toBe("$70");

    await popover.getByRole("button", { name: /March 10th, 2026/ }).click();
    // One day picked so far is a range of that day alone.
    expect(await headline(page, "period")).toBe("Mar 10 - Mar 10, 2026");
    expect(await recentItems(page)).toEqual(["Tenth"]);
    await popover.getByRole("button", { name: /March 9th, 2026/ }).click();
    expect(await headline(page, "period")).toBe("Mar 9 - Mar 10, 2026");
    expect(await recentItems(page)).toEqual(["Tenth", "Ninth"]);
    expect(await popover.isVisible()).toBe(true);

    // A preset sets the range and closes the pop-over.
    await popover.getByRole("button", { name: "This year" }).click();
    await popover.waitFor({ state: "detached" });
    expect(await page.locator("[data-range-picker]").innerText()).toBe("Jan 1, 2026 - Mar 14, 2026");
    expect(await headline(page, "total")).toBe("$70");
    // 70 against 80 in the 73 days before 1 January: -12.5 rounds half up.
    expect(await tile(page, "vs-previous")).toBe("-12%");
    await context.close();
  });

  it("shows the calendar in place of the presets on a narrow window, and the presets again once reopened", async () => {
    const { page, context } = await statsWith(
      suite,
      "stats-narrow",
      ({ client, userId }) => addExpenses(client, userId, [{ amount: 5, item: "Coffee", date: TODAY }]),
      { viewport: { width: 420, height: 800 } },
    );
    expect(await page.locator("[data-range-picker]").innerText()).toBe("Custom");
    expect(await page.locator("[data-export]").innerText()).toBe("");
    expect(await page.locator("[data-export]").getAttribute("aria-label")).toBe("Export CSV");
    let popover = await openPicker(page);
    await popover.getByRole("button", { name: "Custom" }).click();
    expect(await popover.locator("[data-presets]").count()).toBe(0);
    expect(await popover.getByRole("grid").count()).toBe(1);
    await page.keyboard.press("Escape");
    popover = await openPicker(page);
    expect(await popover.getByRole("button", { name: "Yesterday" }).isVisible()).toBe(true);
    await context.close();
  });

  it("works out the headline, cards, budgets and lists of a month", async () => {
    const { page, context, errors } = await statsWith(suite, "stats-figures", async ({ client, userId }) => {
      const { error } = await client.from("categories").insert({
        id: "pets",
        user_id: userId,
        name: "Pets and vet visits",
        icon: "pawprint.fill",
        color_hex: "#A2845E",
        sort_order: 8,
      } as never);
      if (error) throw new Error(error.message);
      await update(client, "wallets", { monthly_goal: 100 }, "id", "personal");
      await update(client, "wallets", { monthly_goal: 0 }, "id", "business");
      const categories = [
        "food",
        "groceries",
        "transport",
        "housing",
        "shopping",
        "health",
        "entertainment",
        "other",
        "pets",
      ];
      await addExpenses(client, userId, [
        ...categories.map((category_id, i) => ({
          amount: 10 + i,
          item: `Item ${i + 1}`,
          date: `2026-03-${String(2 + i).padStart(2, "0")}`,
          category_id,
          wallet_id: "personal",
        })),
        { amount: 26, item: "Pet food", date: "2026-03-11", category_id: "pets", wallet_id: "business" },
        // The 14 days before the 1st.
        { amount: 100, item: "Before", date: "2026-02-20" },
      ]);
    });
    // 10 + 11 + ... + 18 + 26 = 152, over 10 active days.
    expect(await headline(page, "total")).toBe("$152");
    expect(await headline(page, "count")).toBe("10 expenses in this period");
    expect(await tile(page, "average")).toBe("$15");
    expect(await tile(page, "vs-previous")).toBe("+52%");
    expect([
      await metric(page, "expenses"),
      await metric(page, "top-category"),
      await metric(page, "active-days"),
    ]).toEqual(["10", "Pets and vet visits", "10"]);
    const budget = page.locator('[data-budget="personal"]');
    expect(await budget.locator("[data-percent]").innerText()).toBe("126%");
    expect(await budget.getAttribute("data-over")).toBe("true");
    expect(await budget.locator("[data-spent]").innerText()).toBe("$126 / $100");
    expect(await page.locator("[data-budget]").count()).toBe(1);

    expect(await page.locator("[data-breakdown] [data-name]").allInnerTexts()).toEqual([
      "Pets and vet visits",
      "Other",
      "Entertainment",
      "Health",
      "Shopping",
      "Housing & Bills",
      "Transport",
      "Groceries",
      "Food & Dining",
    ]);
    await page.locator("[data-chart=bars] [data-bar]").first().waitFor();
    expect(await page.locator("[data-chart=bars] [data-bar]").count()).toBe(8);
    expect(await page.locator("[data-chart=bars] [data-bar-label]").first().textContent()).toBe("Pets and vet v...");
    expect(await page.locator("[data-ring-total]").innerText()).toBe("152");
    expect(await recentItems(page)).toEqual(["Pet food", "Item 9", "Item 8", "Item 7", "Item 6", "Item 5"]);
    expect(await page.locator("[data-recent] [data-details]").first().innerText()).toBe(
      "Mar 11 · Pets and vet visits · Business",
    );
    expect(errors).toEqual([]);
    await context.close();
  });

  it("shows an empty view without a message or an export when the read fails", async () => {
    const { page, context } = await statsWith(suite, "stats-fails", ({ client, userId }) =>
      addExpenses(client, userId, [{ amount: 5, item: "Coffee", date: TODAY }]),
    );
    expect(await headline(page, "total")).toBe("$5");
    // Every try of one of the five reads fails: the whole read fails.
    await page.route("**/rest/v1/exchange_rates**", (route) =>
      route.fulfill({ status: 500, contentType: "application/json", body: '{"code":"XX000","message":"boom"}' }),
    );
    await page.reload();
    await page.locator('[data-view="stats"] [data-section="recent"]').waitFor();
    expect(await headline(page, "total")).toBe("$0");
    expect(await headline(page, "count")).toBe("0 expenses in this period");
    expect(await tile(page, "vs-previous")).toBe("No baseline");
    expect(await metric(page, "top-category")).toBe("None");
    expect(await page.locator("[data-export]").count()).toBe(0);
    expect(await page.locator('[data-view="stats"]').innerText()).not.toContain("boom");
    await context.close();
  });

  it("exports exactly the shown expenses as the expected bytes, named by the UTC date", async () => {
    const { page, context } = await statsWith(suite, "stats-export", async ({ client, userId }) => {
      await addExpenses(client, userId, [
        {
          amount: 35,
          currency: "MAD",
          amount_usd: 3.5,
          item: "Taxi, airport",
          date: TODAY,
          category_id: "transport",
          wallet_id: "personal",
        },
        {
          amount: 12.5,
          currency: "EUR",
          amount_usd: null,
          item: "Book",
          date: "2026-03-10",
          category_id: "health",
          note: 'said "keep"\nthe receipt',
        },
        {
          // Amounts are kept to four places; a dollar value keeps the float it was computed as.
          amount: 0.3,
          amount_usd: 0.30000000000000004,
          item: "  spaced  ",
          date: "2026-03-09",
          merchant: "Kiosk\rOne",
          wallet_id: "business",
        },
        { amount: 1, item: "Not shown", date: "2026-02-27" },
      ]);
      await update(client, "categories", { is_enabled: false }, "id", "health");
      await update(client, "wallets", { is_enabled: false }, "id", "business");
    });
    expect(await exportSummary(page)).toEqual({
      range: "Mar 1, 2026 - Mar 14, 2026",
      count: "3",
      total: "17.39 USD",
      categories: "2",
    });
    const dialog = page.getByRole("dialog", { name: "Export CSV" });
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      dialog.getByRole("button", { name: "Export" }).click(),
    ]);
    await dialog.waitFor({ state: "detached" });
    expect(download.suggestedFilename()).toBe("quibra-expenses-2026-03-15.csv");
    const bytes = readFileSync(await download.path());
    expect(bytes.toString("utf8")).toBe(
      [
        "Date,Item,Amount,Currency,Category,Wallet,Merchant,Note,Amount (USD)",
        '2026-03-14,"Taxi, airport",35,MAD,Transport,Personal,,,3.5',
        '2026-03-10,Book,12.5,EUR,,,,"said ""keep""\nthe receipt",',
        "2026-03-09,  spaced  ,0.3,USD,,,Kiosk\rOne,,0.30000000000000004",
      ].join("\n"),
    );
    expect(bytes[0]).toBe(0x44);
    await context.close();
  });

  describe("screenshots", () => {
    it.each([
      ["en", "light"],
      ["en", "dark"],
      ["ar", "light"],
      ["ar", "dark"],
    ] as const)("of Stats in %s, %s", async (locale, theme) => {
      const { page, context, errors } = await statsWith(
        suite,
        `stats-shot-${locale}-${theme}`,
        async ({ client, userId }) => {
          await update(client, "wallets", { monthly_goal: 4000 }, "id", "personal");
          await update(client, "wallets", { monthly_goal: 900 }, "id", "business");
          await update(client, "settings", { enabled_currencies: ["MAD", "EUR", "USD"] }, "user_id", userId);
          const items = ["Groceries", "Taxi", "Pharmacy", "Cinema", "Dinner", "Headphones", "Électricité et eau"];
          const categories = ["groceries", "transport", "health", "entertainment", "food", "shopping", "housing"];
          await addExpenses(
            client,
            userId,
            Array.from({ length: 30 }, (_, i) => ({
              amount: 20 + ((i * 37) % 180),
              currency: i % 5 === 0 ? "EUR" : "MAD",
              amount_usd: (20 + ((i * 37) % 180)) / (i % 5 === 0 ? 0.92 : 9.95),
              item: items[i % items.length]!,
              category_id: categories[i % categories.length]!,
              wallet_id: i % 3 === 0 ? "business" : "personal",
              date:
                i < 24
                  ? `2026-03-${String(14 - (i % 14)).padStart(2, "0")}`
                  : `2026-02-${String(20 + (i % 8)).padStart(2, "0")}`,
            })),
          );
        },
        { viewport: { width: 1280, height: 900 }, colorScheme: theme },
        locale,
      );
      await page.locator("[data-chart=trend] [data-curve]").waitFor();
      await page.locator("[data-chart=bars] [data-bar]").first().waitFor();
      await page.screenshot({ path: `test-results/screenshots/stats-${locale}-${theme}.png`, fullPage: true });
      await openPicker(page);
      await page.screenshot({ path: `test-results/screenshots/stats-picker-${locale}-${theme}.png` });
      await page.keyboard.press("Escape");
      await page.locator("[data-export]").click();
      await page.getByRole("dialog").waitFor();
      await page.screenshot({ path: `test-results/screenshots/stats-export-${locale}-${theme}.png` });
      expect(errors).toEqual([]);
      await context.close();
    });
  });
});
