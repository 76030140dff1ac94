import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Debt, RecurringExpense } from "../../src/backend/rows";
import { signedIn } from "../integration/backend";
import { contextWithCallback } from "./auth-callback";
import { collectErrors, launchChromium } from "./chromium";
import { rows, signIn } from "./suite";

// Thursday 1 May 2025, half past eight in the evening in Los Angeles: already the 2nd in UTC.
const EVENING = new Date("2025-05-02T03:30:00Z");
const ZONE = "America/Los_Angeles";

interface Opened {
  client: BackendClient;
  userId: string;
  context: BrowserContext;
  page: Page;
  errors: string[];
}

async function open(
  browser: Browser,
  site: string,
  tag: string,
  view: "debts" | "recurring",
  arrange: (user: { client: BackendClient; userId: string }) => Promise<void> = async () => {},
  locale = "en",
  options: Parameters<Browser["newContext"]>[0] = {},
): Promise<Opened> {
  const { client, email } = await signedIn(tag);
  const { user } = await client.auth.getUser();
  if (!user) throw new Error(`no user for ${email}`);
  const userId = user.id;
  await arrange({ client, userId });
  const context = await contextWithCallback(browser, site, { timezoneId: ZONE, ...options });
  const page = await context.newPage();
  const errors = collectErrors(page);
  await signIn(page, site, email);
  await context.clock.setFixedTime(EVENING);
  await page.goto(`${site}/${locale}/account/${view}/`);
  await page.locator(`[data-view="${view}"] h1`).waitFor();
  return { client, userId, context, page, errors };
}

// Read back through the user's own client: the row rules show a user every row of theirs, deleted ones too.
function debtsOf(client: BackendClient): Promise<Debt[]> {
  return rows(client.from("debts").select("*").order("description"));
}

function recurringOf(client: BackendClient): Promise<RecurringExpense[]> {
  return rows(client.from("recurring_expenses").select("*").order("item"));
}

async function insert(client: BackendClient, table: "debts" | "recurring_expenses", rows: object[]) {
  const { error } = await client.from(table).insert(rows as never);
  if (error) throw new Error(`arranging ${table} failed: ${error.message}`);
}

function debt(userId: string, id: string, change: Partial<Debt>): Partial<Debt> {
  return {
    id,
    user_id: userId,
    amount: 10,
    currency: "USD",
    description: id,
    direction: "owed_to_me",
    person: null,
    due_date: null,
    is_settled: false,
    ...change,
  };
}

function recurring(userId: string, id: string, change: Partial<RecurringExpense>): Partial<RecurringExpense> {
  return {
    id,
    user_id: userId,
    amount: 10,
    currency: "USD",
    item: id,
    category_id: "housing",
    wallet_id: "personal",
    frequency: "monthly",
    day_of_month: 1,
    next_due_date: "2025-06-01",
    is_active: true,
    merchant: null,
    note: null,
    ...change,
  };
}

async function choose(page: Page, trigger: string, option: string) {
  await page.locator(trigger).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

/** Makes every write to a table fail with a server error, reads pass. */
async function failWrites(page: Page, table: string) {
  await page.route(`**/rest/v1/${table}**`, (route) =>
    ["PATCH", "POST"].includes(route.request().method())
      ? route.fulfill({ status: 500, contentType: "application/json", body: '{"code":"XX000","message":"boom"}' })
      : route.fallback(),
  );
}

/** The accessible name of the focused control: its label, else its text. */
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    if (!active || active === document.body) return "";
    return active.getAttribute("aria-label") ?? active.textContent?.trim() ?? "";
  });

/** Presses Tab until the control of that name has focus, as a keyboard user would. */
async function tabTo(page: Page, name: string) {
  for (let presses = 0; presses < 60; presses++) {
    await page.keyboard.press("Tab");
    if ((await focusedName(page)) === name) return;
  }
  throw new Error(`Tab never reached "${name}"`);
}

/** The focused control shows its ring: the keyboard user can see where they are. */
async function expectVisibleFocus(page: Page, name: string) {
  await expect.poll(() => focusedName(page)).toBe(name);
  const ring = await page.evaluate(() => {
    const active = document.activeElement as HTMLElement;
    return active.matches(":focus-visible") ? getComputedStyle(active).boxShadow : "none";
  });
  expect(ring).not.toBe("none");
}

/** Picks an option of the focused select with the arrow keys. */
async function pickWithKeys(page: Page, option: string) {
  const trigger = await focusedName(page);
  await page.keyboard.press("Enter");
  const listbox = page.getByRole("listbox");
  await listbox.waitFor();
  for (let presses = 0; presses < 20; presses++) {
    if ((await focusedName(page)) === option) break;
    await page.keyboard.press("ArrowDown");
  }
  await page.keyboard.press("Enter");
  await listbox.waitFor({ state: "detached" });
  // Focus goes back to the select a task after its list is gone; a Tab before that starts
  // from the page instead of from the select.
  await expect.poll(() => focusedName(page)).toBe(trigger);
  // The pick holds: the select shows the option that had the focus when Enter was pressed.
  expect(await page.evaluate(() => document.activeElement?.textContent ?? "")).toContain(option);
}

const debtDescriptions = (page: Page, group: string) =>
  page.locator(`[data-group="${group}"] [data-debt] [data-description]`).allInnerTexts();

describe("Debts", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  it("lists active by due date with the undated last, then settled; badges by status and direction", async () => {
    const { page, context, errors } = await open(browser, site, "debts-list", "debts", ({ client, userId }) =>
      insert(client, "debts", [
        debt(userId, "May", { due_date: "2025-05-01" }),
        debt(userId, "March", { due_date: "2025-03-01", direction: "owed_by_me" }),
        // The table only takes the three directions; an unknown one is covered by the unit rules.
        debt(userId, "Undated", { direction: "unspecified" }),
        debt(userId, "Paid", { due_date: "2024-01-01", is_settled: true }),
      ]),
    );
    await expect.poll(() => debtDescriptions(page, "active")).toEqual(["March", "May", "Undated"]);
    expect(await debtDescriptions(page, "settled")).toEqual(["Paid"]);
    const badge = (id: string) => page.locator(`[data-debt="${id}"] [data-badge]`).innerText();
    // Due today (the 1st in Los Angeles) is not overdue yet; the 2nd of March is.
    expect(await badge("May")).toBe("Owed to me");
    expect(await badge("March")).toBe("Overdue");
    expect(await badge("Undated")).toBe("Not specified");
    expect(await badge("Paid")).toBe("Settled");
    expect(await page.locator('[data-debt="May"]').innerText()).toContain("$10.00");
    expect(await page.locator('[data-debt="May"]').innerText()).toContain("5/1/2025");
    await context.close();
    expect(errors).toEqual([]);
  });

  it("adds, edits, settles, reopens and deletes a debt", async () => {
    const { page, client, context, errors } = await open(
      browser,
      site,
      "debts-actions",
      "debts",
      async ({ client, userId }) => {
        await client
          .from("settings")
          .update({ enabled_currencies: ["USD", "JPY"] })
          .eq("user_id", userId);
      },
    );
    await page.getByText("No debts yet").waitFor();
    await page.getByRole("button", { name: "Add debt" }).click();
    const dialog = page.getByRole("dialog", { name: "New debt" });
    const save = dialog.getByRole("button", { name: "Save" });
    await dialog.locator("#debt-amount").fill("0");
    await dialog.locator("#debt-description").fill("Taxi");
    expect(await save.isDisabled()).toBe(true);
    await dialog.locator("#debt-amount").fill("1500");
    await dialog.locator("#debt-person").fill("  ");
    await choose(page, "#debt-currency", "JPY");
    await save.click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => debtDescriptions(page, "active")).toEqual(["Taxi"]);
    expect(await page.locator("[data-debt]").innerText()).toContain("¥1,500");
    const [added] = await debtsOf(client);
    expect(added).toMatchObject({
      amount: 1500,
      currency: "JPY",
      person: null,
      direction: "unspecified",
      due_date: null,
    });

    await page.getByRole("button", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Edit debt" });
    expect(await edit.locator("#debt-amount").inputValue()).toBe("1500");
    await edit.locator("#debt-person").fill(" Marc ");
    await choose(page, "#debt-direction", "I owe");
    await edit.locator("#debt-due-date").fill("2025-05-20");
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(async () => (await debtsOf(client))[0]?.person).toBe("Marc");
    expect((await debtsOf(client))[0]).toMatchObject({ direction: "owed_by_me", due_date: "2025-05-20" });

    await page.getByRole("button", { name: "Change status" }).click();
    await expect.poll(() => debtDescriptions(page, "settled")).toEqual(["Taxi"]);
    expect(await page.locator('[data-group="active"]').count()).toBe(0);
    expect((await debtsOf(client))[0]?.settled_at).not.toBeNull();
    await page.getByRole("button", { name: "Change status" }).click();
    await expect.poll(() => debtDescriptions(page, "active")).toEqual(["Taxi"]);
    expect((await debtsOf(client))[0]).toMatchObject({ is_settled: false, settled_at: null });

    await page.getByRole("button", { name: "Delete" }).click();
    await page.getByText("No debts yet").waitFor();
    expect((await debtsOf(client))[0]?.deleted_at).not.toBeNull();
    await context.close();
    expect(errors).toEqual([]);
  });

  it("keeps the typed values and the error line when a save fails, and the list when a toggle fails", async () => {
    const { page, client, context } = await open(browser, site, "debts-fail", "debts", ({ client, userId }) =>
      insert(client, "debts", [debt(userId, "Kept", {})]),
    );
    await expect.poll(() => debtDescriptions(page, "active")).toEqual(["Kept"]);
    await failWrites(page, "debts");
    await page.getByRole("button", { name: "Add debt" }).click();
    const dialog = page.getByRole("dialog", { name: "New debt" });
    await dialog.locator("#debt-amount").fill("12");
    await dialog.locator("#debt-description").fill("Concert");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByRole("alert").waitFor();
    expect(await dialog.getByRole("alert").innerText()).toBe("Unable to save this debt.");
    expect(await dialog.locator("#debt-description").inputValue()).toBe("Concert");
    // The line stays across closing and opening again, until the next save.
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("button", { name: "Add debt" }).click();
    expect(await page.getByRole("dialog", { name: "New debt" }).getByRole("alert").count()).toBe(1);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Change status" }).click();
    await page.getByRole("button", { name: "Delete" }).click();
    await page.waitForTimeout(300);
    expect(await debtDescriptions(page, "active")).toEqual(["Kept"]);
    expect(await debtsOf(client)).toMatchObject([{ is_settled: false, deleted_at: null }]);
    await context.close();
  });

  it("adds, edits, settles and deletes a debt with the keyboard alone, focus never lost", async () => {
    const { page, client, context, errors } = await open(browser, site, "debts-keys", "debts");
    await page.getByText("No debts yet").waitFor();
    await tabTo(page, "Add debt");
    await expectVisibleFocus(page, "Add debt");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "New debt" });
    await dialog.waitFor();
    // Escape closes the dialog and gives focus back to the button that opened it.
    await page.keyboard.type("99");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await expectVisibleFocus(page, "Add debt");
    await page.keyboard.press("Enter");
    await dialog.waitFor();
    await page.keyboard.type("12");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.type("Lunch");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => debtDescriptions(page, "active")).toEqual(["Lunch"]);
    await expectVisibleFocus(page, "Add debt");

    await tabTo(page, "Edit");
    await page.keyboard.press("Enter");
    const edit = page.getByRole("dialog", { name: "Edit debt" });
    await edit.waitFor();
    await tabTo(page, "Direction");
    await pickWithKeys(page, "I owe");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await edit.waitFor({ state: "detached" });
    await expect.poll(async () => (await debtsOf(client))[0]?.direction).toBe("owed_by_me");
    await expectVisibleFocus(page, "Edit");

    // Settling moves the row to the other group: focus moves with it.
    await tabTo(page, "Change status");
    await page.keyboard.press("Enter");
    await expect.poll(() => debtDescriptions(page, "settled")).toEqual(["Lunch"]);
    await expectVisibleFocus(page, "Change status");
    expect(
      await page.locator('[data-debt] [data-control="toggle"]').evaluate((el) => el === document.activeElement),
    ).toBe(true);

    await tabTo(page, "Delete");
    await page.keyboard.press("Enter");
    await page.getByText("No debts yet").waitFor();
    await expectVisibleFocus(page, "Add debt");
    expect((await debtsOf(client))[0]?.deleted_at).not.toBeNull();
    await context.close();
    expect(errors).toEqual([]);
  });

  it("shows debts and recurring payments another client wrote: on entering once the cached list is stale, and with the next write of the view", async () => {
    const { page, client, userId, context } = await open(browser, site, "debts-rest", "debts");
    await page.getByText("No debts yet").waitFor();
    const visit = async (view: "Debts" | "Recurring") => {
      await page.getByRole("link", { name: "Home", exact: true }).click();
      await page.locator('[data-view="home"]').waitFor();
      await page.getByRole("link", { name: view, exact: true }).click();
      await page.locator(`[data-view="${view.toLowerCase()}"] h1`).waitFor();
    };
    await insert(client, "debts", [debt(userId, "Phone", {})]);
    await insert(client, "recurring_expenses", [recurring(userId, "Gym", {})]);
    // A view never shown before reads at once.
    await visit("Recurring");
    await expect.poll(() => page.locator("[data-recurring]").count()).toBe(1);
    // Within its two minutes the cached list is drawn without asking the backend ...
    await visit("Debts");
    expect(await page.getByText("No debts yet").count()).toBe(1);
    // ... a write of the view reads it again, with every row another client added ...
    await page.getByRole("button", { name: "Add debt" }).click();
    const dialog = page.getByRole("dialog", { name: "New debt" });
    await dialog.locator("#debt-amount").fill("5");
    await dialog.locator("#debt-description").fill("Coffee");
    await dialog.getByRole("button", { name: "Save" }).click();
    const sortedActive = async () => (await debtDescriptions(page, "active")).sort();
    await expect.poll(sortedActive).toEqual(["Coffee", "Phone"]);
    // ... and entering the view after the two minutes reads it again too, without a reload.
    await insert(client, "debts", [debt(userId, "Books", {})]);
    await context.clock.setFixedTime(new Date(EVENING.getTime() + 3 * 60_000));
    await visit("Debts");
    await expect.poll(sortedActive).toEqual(["Books", "Coffee", "Phone"]);
    await context.close();
  });
});

describe("Recurring", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  const cards = (page: Page) => page.locator("[data-recurring] .font-semibold.truncate").allInnerTexts();

  it("lists active entries by due date then paused ones, with names or ids, and proposes next month's local day", async () => {
    const { page, context, errors } = await open(browser, site, "recurring-list", "recurring", ({ client, userId }) =>
      insert(client, "recurring_expenses", [
        recurring(userId, "June", { next_due_date: "2025-06-01" }),
        recurring(userId, "April", { next_due_date: "2025-04-01", category_id: "gone" }),
        recurring(userId, "Paused", { next_due_date: "2025-01-01", is_active: false, frequency: "yearly" }),
      ]),
    );
    await expect.poll(() => cards(page)).toEqual(["April", "June", "Paused"]);
    const april = await page.locator('[data-recurring="April"]').innerText();
    expect(april).toContain("gone · Personal");
    expect(april).toContain("Next: 4/1/2025");
    expect(april).toContain("Monthly");
    expect(await page.locator('[data-recurring="Paused"]').innerText()).toContain("Inactive");

    await page.getByRole("button", { name: "Add recurring expense" }).click();
    const dialog = page.getByRole("dialog", { name: "New recurring expense" });
    // 1 May in Los Angeles, though 2 May in UTC.
    expect(await dialog.locator("#recurring-next-due-date").inputValue()).toBe("2025-06-01");
    await context.close();
    expect(errors).toEqual([]);
  });

  it("adds, edits, pauses, activates and deletes an entry", async () => {
    const { page, client, context, errors } = await open(browser, site, "recurring-actions", "recurring");
    await page.getByText("No recurring expenses yet").waitFor();
    await page.getByRole("button", { name: "Add recurring expense" }).click();
    const dialog = page.getByRole("dialog", { name: "New recurring expense" });
    const save = dialog.getByRole("button", { name: "Save" });
    await dialog.locator("#recurring-amount").fill("9.99");
    await dialog.locator("#recurring-item").fill(" Music ");
    await dialog.locator("#recurring-next-due-date").fill("");
    expect(await save.isDisabled()).toBe(true);
    await dialog.locator("#recurring-next-due-date").fill("2025-08-31");
    await choose(page, "#recurring-frequency", "Quarterly");
    await save.click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => cards(page)).toEqual(["Music"]);
    expect((await recurringOf(client))[0]).toMatchObject({
      amount: 9.99,
      item: "Music",
      frequency: "quarterly",
      next_due_date: "2025-08-31",
      day_of_month: 31,
      is_active: true,
      merchant: null,
    });

    await page.getByRole("button", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Edit recurring expense" });
    await edit.locator("#recurring-next-due-date").fill("2025-02-28");
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(async () => (await recurringOf(client))[0]?.day_of_month).toBe(28);

    await page.getByRole("button", { name: "Pause" }).click();
    await page.getByRole("button", { name: "Activate" }).waitFor();
    expect((await recurringOf(client))[0]).toMatchObject({ is_active: false, next_due_date: "2025-02-28" });
    await page.getByRole("button", { name: "Activate" }).click();
    await page.getByRole("button", { name: "Pause" }).waitFor();
    expect((await recurringOf(client))[0]).toMatchObject({ is_active: true, next_due_date: "2025-02-28" });

    await page.getByRole("button", { name: "Delete" }).click();
    await page.getByText("No recurring expenses yet").waitFor();
    expect((await recurringOf(client))[0]?.deleted_at).not.toBeNull();
    await context.close();
    expect(errors).toEqual([]);
  });

  it("keeps the typed values when a save fails and the list when a pause fails", async () => {
    const { page, client, context } = await open(browser, site, "recurring-fail", "recurring", ({ client, userId }) =>
      insert(client, "recurring_expenses", [recurring(userId, "Kept", {})]),
    );
    await expect.poll(() => cards(page)).toEqual(["Kept"]);
    await failWrites(page, "recurring_expenses");
    await page.getByRole("button", { name: "Edit" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit recurring expense" });
    await dialog.locator("#recurring-item").fill("Changed");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.getByRole("alert").waitFor();
    expect(await dialog.getByRole("alert").innerText()).toBe("Unable to save this recurring expense.");
    expect(await dialog.locator("#recurring-item").inputValue()).toBe("Changed");
    await dialog.getByRole("button", { name: "Cancel" }).click();

    await page.getByRole("button", { name: "Pause" }).click();
    await page.getByRole("button", { name: "Delete" }).click();
    await page.waitForTimeout(300);
    expect(await cards(page)).toEqual(["Kept"]);
    expect(await recurringOf(client)).toMatchObject([{ item: "Kept", is_active: true, deleted_at: null }]);
    await context.close();
  });

  it("adds, edits, pauses and deletes an entry with the keyboard alone, focus never lost", async () => {
    const { page, client, context, errors } = await open(browser, site, "recurring-keys", "recurring");
    await page.getByText("No recurring expenses yet").waitFor();
    await tabTo(page, "Add recurring expense");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "New recurring expense" });
    await dialog.waitFor();
    await page.keyboard.type("30");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.type("Gym");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => cards(page)).toEqual(["Gym"]);
    await expectVisibleFocus(page, "Add recurring expense");

    await tabTo(page, "Edit");
    await page.keyboard.press("Enter");
    const edit = page.getByRole("dialog", { name: "Edit recurring expense" });
    await edit.waitFor();
    await tabTo(page, "Frequency");
    await pickWithKeys(page, "Yearly");
    await page.keyboard.press("Escape");
    await edit.waitFor({ state: "detached" });
    await expectVisibleFocus(page, "Edit");
    expect((await recurringOf(client))[0]?.frequency).toBe("monthly");
    await page.keyboard.press("Enter");
    await edit.waitFor();
    await tabTo(page, "Frequency");
    await pickWithKeys(page, "Yearly");
    await tabTo(page, "Save");
    await page.keyboard.press("Enter");
    await edit.waitFor({ state: "detached" });
    await expect.poll(async () => (await recurringOf(client))[0]?.frequency).toBe("yearly");
    await expectVisibleFocus(page, "Edit");

    await tabTo(page, "Pause");
    await page.keyboard.press("Enter");
    await expectVisibleFocus(page, "Activate");

    await tabTo(page, "Delete");
    await page.keyboard.press("Enter");
    await page.getByText("No recurring expenses yet").waitFor();
    await expectVisibleFocus(page, "Add recurring expense");
    await context.close();
    expect(errors).toEqual([]);
  });

  it("keeps the add button disabled without an enabled category", async () => {
    const { page, context } = await open(
      browser,
      site,
      "recurring-no-category",
      "recurring",
      async ({ client, userId }) => {
        await rows(client.from("categories").update({ is_enabled: false }).eq("user_id", userId));
      },
    );
    await page.getByText("No recurring expenses yet").waitFor();
    expect(await page.getByRole("button", { name: "Add recurring expense" }).isDisabled()).toBe(true);
    await context.close();
  });
});

describe("screenshots", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  it.each([
    ["en", "light"],
    ["en", "dark"],
    ["ar", "light"],
    ["ar", "dark"],
  ] as const)("of Debts and Recurring in %s, %s", async (locale, theme) => {
    const { page, context, errors } = await open(
      browser,
      site,
      `debts-shot-${locale}-${theme}`,
      "debts",
      async ({ client, userId }) => {
        await insert(client, "debts", [
          debt(userId, "Dinner in Rabat", { amount: 350, currency: "MAD", person: "Karim", due_date: "2025-04-20" }),
          debt(userId, "Concert tickets", { amount: 45.5, currency: "EUR", person: "Sara", due_date: "2025-05-20" }),
          debt(userId, "Laptop loan", { amount: 1200, direction: "owed_by_me", due_date: "2025-06-30" }),
          debt(userId, "Taxi", { amount: 3000, currency: "JPY", direction: "unspecified" }),
          debt(userId, "Birthday present", { amount: 80, is_settled: true, due_date: "2025-03-01" }),
        ]);
        await insert(client, "recurring_expenses", [
          recurring(userId, "Rent", {
            amount: 4500,
            currency: "MAD",
            merchant: "Landlord",
            next_due_date: "2025-06-01",
          }),
          recurring(userId, "Internet", { amount: 249, currency: "MAD", next_due_date: "2025-05-15" }),
          recurring(userId, "Music streaming", {
            amount: 13.99,
            currency: "EUR",
            category_id: "entertainment",
            next_due_date: "2025-05-07",
          }),
          recurring(userId, "Cloud storage", {
            amount: 99,
            frequency: "yearly",
            is_active: false,
            next_due_date: "2026-01-20",
          }),
        ]);
      },
      locale,
      { viewport: { width: 1280, height: 900 }, colorScheme: theme },
    );
    await page.locator("[data-debt]").first().waitFor();
    await page.screenshot({ path: `test-results/screenshots/debts-${locale}-${theme}.png`, fullPage: true });
    await page.goto(`${site}/${locale}/account/recurring/`);
    await page.locator("[data-recurring]").first().waitFor();
    await page.screenshot({ path: `test-results/screenshots/recurring-${locale}-${theme}.png`, fullPage: true });
    expect(errors).toEqual([]);
    await context.close();
  });
});
