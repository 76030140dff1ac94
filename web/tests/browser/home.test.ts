import type { Browser, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Expense } from "../../src/backend/rows";
import { fixClock } from "../support/clock";
import { ownerDb } from "../support/owner-db";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage, type BrowserSuite, type SignedInPage } from "./suite";

// Saturday 14 March 2026, half past eight in the evening in Los Angeles: already the 15th in UTC.
const EVENING = new Date("2026-03-15T03:30:00Z");
const ZONE = "America/Los_Angeles";
const TODAY = "2026-03-14";

type NewExpense = Partial<Expense> & Pick<Expense, "amount" | "item" | "date">;

/** A new account with its rows arranged through its own backend client, then Home open on it. */
async function homeWith(
  suite: BrowserSuite,
  tag: string,
  arrange: (user: SignedInPage) => Promise<void> = async () => {},
  options: Parameters<Browser["newContext"]>[0] = {},
  locale = "en",
): Promise<SignedInPage & { errors: string[] }> {
  const user = await signedInPage(suite, tag, { timezoneId: ZONE, ...options });
  await arrange(user);
  await fixClock(user.context, EVENING);
  const errors = collectErrors(user.page);
  await user.page.goto(`${suite.site}/${locale}/account/`);
  await user.page.locator('[data-view="home"] [data-section="recent-expenses"]').waitFor();
  return { ...user, errors };
}

async function addExpenses(db: BackendClient, userId: string, list: NewExpense[]) {
  const full = list.map((row) => ({ currency: "USD", user_id: userId, ...row }));
  const { error } = await db.from("expenses").insert(full as never);
  if (error) throw new Error(`arranging expenses failed: ${error.message}`);
}

/** The user's expenses, deleted ones too, oldest change first. */
function expensesOf(db: BackendClient): Promise<Expense[]> {
  return rows(db.from("expenses").select("*").order("updated_at"));
}

function cardValue(page: Page, card: string): Promise<string> {
  return page.locator(`[data-card="${card}"] [data-value]`).innerText();
}

function tableItems(page: Page): Promise<string[]> {
  return page.locator("[data-section=recent-expenses] tbody tr td:nth-child(2)").allTextContents();
}

async function choose(page: Page, trigger: string, option: string) {
  await page.locator(trigger).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

describe("Home", () => {
  const suite = browserSuite();

  it("adds an expense in EUR on the local day, proposes EUR next, edits it and deletes it after confirmation", async () => {
    const { page, db, context, errors } = await homeWith(suite, "home-editor");
    await expect.poll(() => cardValue(page, "total-spent")).toBe("$0.00");

    await page.getByRole("button", { name: "Add manually" }).click();
    const add = page.getByRole("dialog", { name: "Add expense" });
    const save = add.getByRole("button", { name: "Save expense" });
    expect(await add.locator("#expense-date").inputValue()).toBe(TODAY);
    await add.locator("#expense-amount").fill("0");
    await add.locator("#expense-item").fill("   ");
    expect(await save.isDisabled()).toBe(true);
    await add.locator("#expense-amount").fill("46");
    expect(await save.isDisabled()).toBe(true);
    await add.locator("#expense-item").fill(" Museum tickets ");
    await choose(page, "#expense-currency", "EUR");
    await choose(page, "#expense-category", "Entertainment");
    await save.click();
    await add.waitFor({ state: "detached" });

    await expect.poll(() => tableItems(page)).toEqual([" Museum tickets "]);
    const row = page.locator("[data-section=recent-expenses] tbody tr").first();
    expect(await row.innerText()).toContain("14/03/2026");
    expect(await row.innerText()).toContain("46.00 EUR");
    expect(await cardValue(page, "total-spent")).toBe("$50.00");
    expect(await cardValue(page, "expense-count")).toBe("1");
    expect(await cardValue(page, "top-category")).toBe("Entertainment");
    // Added "today" in the evening west of UTC, the expense is in today's range too.
    await page.getByRole("tab", { name: "Today" }).click();
    await expect.poll(() => tableItems(page)).toEqual([" Museum tickets "]);

    const [stored] = await expensesOf(db);
    expect(stored).toMatchObject({
      amount: 46,
      currency: "EUR",
      item: " Museum tickets ",
      category_id: "entertainment",
      wallet_id: null,
      merchant: null,
      note: null,
      date: TODAY,
      deleted_at: null,
    });
    expect(stored!.amount_usd).toBeCloseTo(50, 9);

    // The next add proposes EUR again, with the form cleared.
    await page.getByRole("button", { name: "Add manually" }).click();
    expect(await add.locator("#expense-currency").innerText()).toBe("EUR");
    expect(await add.locator("#expense-amount").inputValue()).toBe("");
    await page.keyboard.press("Escape");
    await add.waitFor({ state: "detached" });

    // Edit by keyboard: the row's actions are reachable without a pointer.
    await row.getByRole("button", { name: "Edit" }).focus();
    await page.keyboard.press("Enter");
    const edit = page.getByRole("dialog", { name: "Edit expense" });
    expect(await edit.locator("#expense-amount").inputValue()).toBe("46");
    await edit.locator("#expense-amount").fill("12.345");
    await edit.locator("#expense-note").fill("two adults");
    await choose(page, "#expense-currency", "USD");
    await edit.getByRole("button", { name: "Update expense" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(() => cardValue(page, "total-spent")).toBe("$12.35");
    expect((await expensesOf(db))[0]).toMatchObject({
      amount: 12.345,
      currency: "USD",
      amount_usd: 12.345,
      note: "two adults",
    });

    // Delete: the dialog names the expense; Cancel keeps it, Delete marks it deleted.
    await row.hover();
    await row.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("dialog", { name: "Delete expense" });
    expect(await confirm.innerText()).toContain("12.35 USD — 14/03/2026");
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    await row.getByRole("button", { name: "Delete" }).click();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await confirm.waitFor({ state: "detached" });
    await page.getByText("No expenses yet").waitFor();
    const [deleted] = await expensesOf(db);
    expect(deleted?.deleted_at).not.toBeNull();
    expect(deleted?.item).toBe(" Museum tickets ");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("pages at more than ten expenses and goes back to page 1 when the count changes", async () => {
    const { page, context } = await homeWith(suite, "home-pager", ({ db, userId }) =>
      addExpenses(
        db,
        userId,
        Array.from({ length: 11 }, (_, i) => ({
          amount: i + 1,
          item: `Item ${String(i + 1).padStart(2, "0")}`,
          date: i === 10 ? "2026-03-01" : TODAY,
        })),
      ),
    );
    const pager = page.locator("[data-pager]");
    await page.getByRole("tab", { name: "Today" }).click();
    expect(await tableItems(page)).toHaveLength(10);
    expect(await pager.count()).toBe(0);

    await page.getByRole("tab", { name: "Current month" }).click();
    expect(await pager.innerText()).toContain("Page 1 of 2");
    expect(await pager.getByRole("button", { name: "Previous" }).isDisabled()).toBe(true);
    await pager.getByRole("button", { name: "Next" }).click();
    expect(await pager.innerText()).toContain("Page 2 of 2");
    expect(await tableItems(page)).toEqual(["Item 11"]);
    expect(await pager.getByRole("button", { name: "Next" }).isDisabled()).toBe(true);

    await page.getByRole("tab", { name: "Last 7 days" }).click();
    await page.getByRole("tab", { name: "Current month" }).click();
    expect(await pager.innerText()).toContain("Page 1 of 2");
    await context.close();
  });

  it("groups an expense of a disabled category as a grey Uncategorized of its own", async () => {
    const { page, context } = await homeWith(suite, "home-disabled", async ({ db, userId }) => {
      await addExpenses(db, userId, [
        { amount: 30, item: "Pharmacy", date: TODAY, category_id: "health" },
        { amount: 20, item: "Mystery", date: "2026-03-13", category_id: null },
        { amount: 10, item: "Bread", date: "2026-03-12", category_id: "groceries" },
      ]);
      const { error } = await db.from("categories").update({ is_enabled: false }).eq("id", "health");
      if (error) throw new Error(error.message);
    });
    const categoryColumn = page.locator("[data-section=recent-expenses] tbody td:nth-child(4)");
    expect(await categoryColumn.allInnerTexts()).toEqual(["Uncategorized", "Uncategorized", "Groceries"]);
    expect(await cardValue(page, "top-category")).toBe("Uncategorized");
    const legend = page.locator("[data-section=monthly-spending] [data-legend] [data-label]");
    // The charts load beside the reads, so the legend may come after the table.
    await expect.poll(() => legend.allInnerTexts()).toEqual(["Uncategorized", "Uncategorized", "Groceries"]);
    const bars = page.locator("[data-section=spending-by-category] [data-bar-shape]");
    await expect
      .poll(() => bars.evaluateAll((shapes) => shapes.map((shape) => getComputedStyle(shape).backgroundColor)))
      .toEqual(["rgb(161, 161, 170)", "rgb(161, 161, 170)", "rgb(52, 199, 89)"]);
    await context.close();
  });

  it("shows a day's total while the pointer is over the daily chart, and no tooltip once it leaves", async () => {
    const { page, context } = await homeWith(suite, "home-tooltip", async ({ db, userId }) => {
      await addExpenses(db, userId, [
        { amount: 12.5, item: "Bread", date: "2026-03-13", category_id: "groceries" },
        { amount: 30, item: "Taxi", date: TODAY, category_id: "transport" },
        { amount: 4.25, item: "Coffee", date: TODAY, category_id: "food" },
      ]);
    });
    const chart = page.locator("[data-section=daily-spending] [data-trend-surface]");
    const tooltip = page.locator("[data-section=daily-spending] [data-tooltip]");
    await chart.scrollIntoViewIfNeeded();
    const box = (await chart.boundingBox())!;
    // The last day is drawn at the right end of the chart.
    await page.mouse.move(box.x + box.width - 12, box.y + box.height / 2);
    await expect.poll(() => tooltip.innerText()).toMatch(/Mar 14\s+Total\s+34\.25/);
    await page.mouse.move(box.x + box.width / 2, box.y - 40);
    await tooltip.waitFor({ state: "detached" });
    await context.close();
  });

  it("shows a goal met exactly as 100% in the normal colour and one just over it in the error colour", async () => {
    const { page, context } = await homeWith(suite, "home-goals", async ({ db, userId }) => {
      await db.from("wallets").update({ monthly_goal: 200 }).eq("id", "personal");
      await db.from("wallets").update({ monthly_goal: 250 }).eq("id", "business");
      await addExpenses(db, userId, [
        { amount: 150, item: "Rent share", date: "2026-03-02", wallet_id: "personal" },
        { amount: 50, item: "Dinner", date: TODAY, wallet_id: "personal" },
        { amount: 251, item: "Laptop stand", date: "2026-03-05", wallet_id: "business" },
        // Neither last month nor a day after today counts for this month's goal.
        { amount: 999, item: "Old", date: "2026-02-28", wallet_id: "personal" },
        { amount: 999, item: "Tomorrow", date: "2026-03-15", wallet_id: "personal" },
      ]);
    });
    const met = page.locator('[data-goal="personal"]');
    const over = page.locator('[data-goal="business"]');
    expect(await met.locator("[data-percent]").innerText()).toBe("100%");
    expect(await met.getAttribute("data-over")).toBe("false");
    expect(await met.innerText()).toContain("of $200.00");
    expect(await over.locator("[data-percent]").innerText()).toBe("100%");
    expect(await over.getAttribute("data-over")).toBe("true");
    const colour = (locator: typeof met) =>
      locator.locator("[data-percent]").evaluate((el) => getComputedStyle(el).color);
    expect(await colour(met)).not.toBe(await colour(over));
    await context.close();
  });

  it("reads only from the 1st of last month, local time, and shows last month and the goals whole", async () => {
    const { page, context } = await homeWith(suite, "home-first-read", async ({ db, userId }) => {
      await db.from("wallets").update({ monthly_goal: 100 }).eq("id", "personal");
      await addExpenses(db, userId, [
        { amount: 1000, item: "Before last month", date: "2026-01-31", wallet_id: "personal" },
        { amount: 7, item: "First of last month", date: "2026-02-01", wallet_id: "personal" },
        { amount: 5, item: "Last of last month", date: "2026-02-28", wallet_id: "personal" },
        { amount: 20, item: "This month", date: "2026-03-01", wallet_id: "personal" },
      ]);
    });
    // Home's read again from the start, with what the backend sent it.
    const bodies: Promise<string>[] = [];
    page.on("response", (response) => {
      if (new URL(response.url()).pathname.endsWith("/rest/v1/expenses")) bodies.push(response.text());
    });
    await page.reload();
    await page.locator("[data-section=recent-expenses] tbody tr").first().waitFor();
    expect(await tableItems(page)).toEqual(["This month"]);
    expect(await page.locator("[data-goal]").first().innerText()).toContain("20%");

    await page.getByRole("tab", { name: "Last month" }).click();
    await expect.poll(() => tableItems(page)).toEqual(["Last of last month", "First of last month"]);
    expect(await cardValue(page, "total-spent")).toBe("$12.00");
    expect(await cardValue(page, "expense-count")).toBe("2");
    // Rows older than every preset never reach the page.
    expect(bodies.length).toBeGreaterThan(0);
    for (const body of await Promise.all(bodies)) expect(body).not.toContain("Before last month");
    await context.close();
  });

  it("totals in US dollars at rate 1 without a settings row", async () => {
    const { page, context } = await homeWith(suite, "home-nosettings", async ({ db, userId }) => {
      await addExpenses(db, userId, [
        { amount: 100, item: "Dirhams", currency: "MAD", date: TODAY, amount_usd: 10 },
        { amount: 5, item: "No rate kept", currency: "XAF", date: TODAY, amount_usd: null },
      ]);
      ownerDb.delete("settings", { user_id: userId });
    });
    expect(await cardValue(page, "total-spent")).toBe("$15.00");
    expect(await page.locator("[data-ring-total]").innerText()).toBe("15");
    expect(await page.locator("[data-section=monthly-spending]").innerText()).toContain("USD");
    await context.close();
  });

  it("keeps the expense and shows the error when the delete fails", async () => {
    const { page, db, context } = await homeWith(suite, "home-delete-fails", ({ db, userId }) =>
      addExpenses(db, userId, [{ amount: 9, item: "Keep me", date: TODAY }]),
    );
    await page.route("**/rest/v1/expenses?**", (route) =>
      route.request().method() === "PATCH"
        ? route.fulfill({ status: 500, contentType: "application/json", body: '{"code":"XX000","message":"boom"}' })
        : route.fallback(),
    );
    const row = page.locator("[data-section=recent-expenses] tbody tr").first();
    await row.hover();
    await row.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("dialog", { name: "Delete expense" });
    await confirm.getByRole("button", { name: "Delete" }).click();
    await confirm.getByText("Failed to delete expense").waitFor();
    expect(await confirm.isVisible()).toBe(true);
    expect(await confirm.innerText()).not.toContain("boom");
    expect(await tableItems(page)).toEqual(["Keep me"]);
    expect((await expensesOf(db))[0]!.deleted_at).toBeNull();
    await context.close();
  });

  describe("screenshots", () => {
    it.each([
      ["en", "light"],
      ["en", "dark"],
      ["ar", "light"],
      ["ar", "dark"],
    ] as const)("of Home in %s, %s", async (locale, theme) => {
      const { page, context, errors } = await homeWith(
        suite,
        `home-shot-${locale}-${theme}`,
        async ({ db, userId }) => {
          await db.from("wallets").update({ monthly_goal: 400 }).eq("id", "personal");
          await db
            .from("settings")
            .update({ enabled_currencies: ["MAD", "EUR", "USD"] })
            .eq("user_id", userId);
          const items = ["Groceries", "Taxi", "Pharmacy", "Cinema", "Dinner", "Headphones", "Électricité et eau"];
          const categories = ["groceries", "transport", "health", "entertainment", "food", "shopping", "housing"];
          await addExpenses(
            db,
            userId,
            Array.from({ length: 24 }, (_, i) => ({
              amount: 20 + ((i * 37) % 180),
              currency: i % 5 === 0 ? "EUR" : "MAD",
              amount_usd: (20 + ((i * 37) % 180)) / (i % 5 === 0 ? 0.92 : 9.95),
              item: items[i % items.length]!,
              category_id: categories[i % categories.length]!,
              wallet_id: i % 3 === 0 ? "business" : "personal",
              date: `2026-03-${String(14 - (i % 14)).padStart(2, "0")}`,
            })),
          );
        },
        { viewport: { width: 1280, height: 900 }, colorScheme: theme },
        locale,
      );
      await page.locator("[data-section=daily-spending] [data-curve]").waitFor();
      await page.screenshot({ path: `test-results/screenshots/home-${locale}-${theme}.png`, fullPage: true });
      expect(errors).toEqual([]);
      await context.close();
    });
  });
});
