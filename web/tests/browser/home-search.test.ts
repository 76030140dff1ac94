import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Expense } from "../../src/backend/rows";
import { fixClock } from "../support/clock";
import { collectErrors } from "./chromium";
import { browserSuite, signedInPage, type BrowserSuite } from "./suite";

// Saturday 14 March 2026, evening in Los Angeles.
const EVENING = new Date("2026-03-15T03:30:00Z");
const ZONE = "America/Los_Angeles";

type NewExpense = Partial<Expense> & Pick<Expense, "amount" | "item" | "date">;

async function addExpenses(db: BackendClient, userId: string, list: NewExpense[]) {
  const full = list.map((row) => ({ currency: "USD", amount_usd: row.amount, user_id: userId, ...row }));
  const { error } = await db.from("expenses").insert(full as never);
  if (error) throw new Error(`arranging expenses failed: ${error.message}`);
}

async function homeWith(suite: BrowserSuite, tag: string, list: NewExpense[], locale = "en") {
  const user = await signedInPage(suite, tag, { timezoneId: ZONE });
  await addExpenses(user.db, user.userId, list);
  await fixClock(user.context, EVENING);
  const errors = collectErrors(user.page);
  await user.page.goto(`${suite.site}/${locale}/account/`);
  await user.page.locator('[data-view="home"] [data-section="recent-expenses"]').waitFor();
  return { ...user, errors };
}

const items = (page: Page) => page.locator("[data-section=recent-expenses] tbody tr td:nth-child(2)").allInnerTexts();
const card = (page: Page, key: string) => page.locator(`[data-card="${key}"] [data-value]`).innerText();
const search = (page: Page) => page.locator("[data-search=expenses]");

/** Types into the search and waits until the table shows the expected items. */
/** Takes focus out of whatever field has it, as a click on an empty part of the page would. */
async function leaveTextFields(page: Page) {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
}

async function searchFor(page: Page, text: string, expected: string[]) {
  await search(page).fill(text);
  await expect.poll(() => items(page)).toEqual(expected);
}

const MARCH: NewExpense[] = [
  { amount: 30, item: "Taxi to airport", date: "2026-03-14", category_id: "transport", merchant: "Petit Taxi" },
  { amount: 8, item: "Croissant", date: "2026-03-13", category_id: "food", merchant: "Crêperie Élise" },
  { amount: 120, item: "Shoes", date: "2026-03-12", category_id: "shopping", note: "for the wedding" },
  { amount: 15, item: "خُبْز وحليب", date: "2026-03-11", category_id: "groceries", wallet_id: "business" },
  { amount: 4, item: "Bus", date: "2026-03-10", category_id: "transport" },
];

describe("Home search and sort", () => {
  const suite = browserSuite();

  it("finds by item, merchant, note, category and wallet regardless of case, accents and Arabic marks; the cards follow", async () => {
    const february: NewExpense = { amount: 6, item: "Train", date: "2026-02-20", category_id: "transport" };
    const { page, context, errors } = await homeWith(suite, "search", [...MARCH, february]);
    expect(await card(page, "expense-count")).toBe("5");
    const cases: [string, string[]][] = [
      ["TAXI", ["Taxi to airport"]],
      ["creperie elise", ["Croissant"]],
      ["WEDDING", ["Shoes"]],
      ["transport", ["Taxi to airport", "Bus"]],
      ["خبز", ["خُبْز وحليب"]],
      ["business", ["خُبْز وحليب"]],
    ];
    for (const [text, expected] of cases) await searchFor(page, text, expected);
    await searchFor(page, "transport", ["Taxi to airport", "Bus"]);
    expect(await card(page, "expense-count")).toBe("2");
    expect(await card(page, "total-spent")).toContain("34.00");
    expect(await card(page, "top-category")).toBe("Transport");

    // The range filter still applies on top: "Today" holds none of the transport rides but the taxi.
    await page.getByRole("tab", { name: "Today" }).click();
    await expect.poll(() => items(page)).toEqual(["Taxi to airport"]);
    // A wider range is searched afresh: last month's ride shows up under the same query.
    await page.getByRole("tab", { name: "Last month" }).click();
    await expect.poll(() => items(page)).toEqual(["Train"]);
    await page.getByRole("tab", { name: "Current month" }).click();

    await searchFor(page, "nothing at all", []);
    await page.locator("[data-empty=search]").waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("focuses with Ctrl+F and with /, clears with Escape, and goes back to page 1 when the result changes", async () => {
    const many: NewExpense[] = Array.from({ length: 25 }, (_, i) => ({
      amount: i + 1,
      item: i % 2 === 0 ? `Coffee ${i}` : `Lunch ${i}`,
      date: `2026-03-${String((i % 14) + 1).padStart(2, "0")}`,
    }));
    const { page, context } = await homeWith(suite, "search-keys", many);
    await leaveTextFields(page);
    await page.keyboard.press("Control+f");
    expect(await search(page).evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type("coffee");
    await expect.poll(() => card(page, "expense-count")).toBe("13");
    await page.keyboard.press("Escape");
    expect(await search(page).inputValue()).toBe("");
    await expect.poll(() => card(page, "expense-count")).toBe("25");

    await leaveTextFields(page);
    await page.keyboard.press("/");
    expect(await search(page).evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await search(page).inputValue()).toBe("");

    const pager = page.locator("[data-pager]");
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("button", { name: "Next" }).click();
    expect(await pager.innerText()).toContain("Page 3 of 3");
    await search(page).fill("lunch");
    await expect.poll(() => pager.innerText()).toContain("Page 1 of 2");
    await context.close();
  });

  it("sorts by amount in the main currency, by item and by category, both ways", async () => {
    const { page, context } = await homeWith(suite, "sort", [
      ...MARCH,
      // 500 MAD stored as 50 USD: between the shoes and the taxi.
      { amount: 500, currency: "MAD", amount_usd: 50, item: "Dinner", date: "2026-03-09", category_id: "food" },
    ]);
    const sortBy = (column: string) => page.locator(`[data-sort=${column}]`).click();
    await sortBy("amount");
    expect(await items(page)).toEqual(["Shoes", "Dinner", "Taxi to airport", "خُبْز وحليب", "Croissant", "Bus"]);
    expect(await page.locator("th", { has: page.locator("[data-sort=amount]") }).getAttribute("aria-sort")).toBe(
      "descending",
    );
    await sortBy("amount");
    expect(await items(page)).toEqual(["Bus", "Croissant", "خُبْز وحليب", "Taxi to airport", "Dinner", "Shoes"]);
    await sortBy("item");
    expect(await items(page)).toEqual(["Bus", "Croissant", "Dinner", "Shoes", "Taxi to airport", "خُبْز وحليب"]);
    await sortBy("category");
    // Food & Dining, Groceries, Shopping, Transport; equal categories keep the newest first.
    expect(await items(page)).toEqual(["Croissant", "Dinner", "خُبْز وحليب", "Shoes", "Taxi to airport", "Bus"]);
    await sortBy("date");
    expect(await items(page)).toEqual(["Taxi to airport", "Croissant", "Shoes", "خُبْز وحليب", "Bus", "Dinner"]);
    await context.close();
  });
});
