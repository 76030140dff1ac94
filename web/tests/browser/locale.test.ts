// Every view in the page's language down to the digit, user text and symbols in their own
// direction, and row actions that show themselves to keyboard and touch users.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { isoDay } from "../support/clock";
import { browserSuite, rows, signedInPage, type SignedInPage } from "./suite";

const suite = browserSuite();
const LONG = "Quarterly maintenance of the very long description of an office coffee machine";
const ARABIC_INDIC = /[\u0660-\u0669\u06f0-\u06f9]/;
const ENGLISH_MONTH = /\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\b/;

async function arrange({ db, userId }: SignedInPage) {
  await rows(
    db
      .from("settings")
      .update({ enabled_currencies: ["USD", "MAD"] })
      .eq("user_id", userId),
  );
  await rows(
    db.from("expenses").insert([
      { user_id: userId, item: LONG, amount: 1234.5, currency: "USD", date: isoDay(0), amount_usd: 1234.5 },
      { user_id: userId, item: "Taxi", amount: 35, currency: "USD", date: isoDay(-2), amount_usd: 35 },
    ] as never),
  );
  await rows(
    db.from("debts").insert({
      id: crypto.randomUUID(),
      user_id: userId,
      person: "Sam",
      direction: "owed_to_me",
      amount: 20,
      currency: "USD",
      description: LONG,
      due_date: isoDay(3),
    } as never),
  );
  const [category] = await rows<{ id: string }[]>(db.from("categories").select<{ id: string }>("id"));
  const [wallet] = await rows<{ id: string }[]>(db.from("wallets").select<{ id: string }>("id"));
  await rows(
    db.from("recurring_expenses").insert({
      user_id: userId,
      category_id: category!.id,
      wallet_id: wallet!.id,
      item: LONG,
      amount: 9.99,
      currency: "USD",
      frequency: "monthly",
      day_of_month: 1,
      next_due_date: isoDay(5),
      is_active: true,
    } as never),
  );
}

const VIEWS = [
  ["Home", "/account/", "[data-section=recent-expenses] tbody tr"],
  ["Stats", "/account/dashboard/", "[data-recent] li"],
  ["Debts", "/account/debts/", "[data-debt]"],
  ["Recurring", "/account/recurring/", "[data-recurring]"],
] as const;

async function open(page: Page, locale: string, path: string, ready: string) {
  await page.goto(`${suite.site}/${locale}${path}`);
  await page.locator(ready).first().waitFor();
  await page.waitForLoadState("networkidle");
}

/** Whether the first letter of an element's text is drawn inside the element's box. */
function startShows(page: Page, text: string) {
  return page.evaluate((wanted) => {
    const walker = document.createTreeWalker(document.querySelector("main") ?? document.body, NodeFilter.SHOW_TEXT);
    const found: boolean[] = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.textContent !== wanted) continue;
      const box = node.parentElement!.getBoundingClientRect();
      if (box.width === 0) continue;
      const first = document.createRange();
      first.setStart(node, 0);
      first.setEnd(node, 1);
      const letter = first.getBoundingClientRect();
      found.push(letter.left >= box.left - 1 && letter.right <= box.right + 1);
    }
    return found;
  }, text);
}

/** For every drawn "US$": whether U is left of $ on screen, as the symbol is written. */
function symbolsInOrder(page: Page) {
  return page.evaluate(() => {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const order: boolean[] = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent ?? "";
      const at = text.indexOf("US$");
      if (at < 0 || !node.parentElement?.getClientRects().length) continue;
      const rect = (offset: number) => {
        const range = document.createRange();
        range.setStart(node!, offset);
        range.setEnd(node!, offset + 1);
        return range.getBoundingClientRect();
      };
      order.push(rect(at).left < rect(at + 2).left);
    }
    return order;
  });
}

describe("the page's language down to the digit", () => {
  it.each([
    ["ar", "مارس"],
    ["fr", "mars"],
  ])("%s: one digit system, the locale's month names, in every view", async (locale, march) => {
    const user = await signedInPage(suite, `digits-${locale}`);
    await arrange(user);
    for (const [name, path, ready] of VIEWS) {
      await open(user.page, locale, path, ready);
      const text = await user.page.locator("main").innerText();
      expect(text, name).not.toMatch(ARABIC_INDIC);
      expect(text, name).not.toMatch(ENGLISH_MONTH);
    }
    // The range chip and the trend's axis both name the fixed month (March 2026) the locale's way.
    await open(user.page, locale, "/account/dashboard/", "[data-recent] li");
    expect(await user.page.locator("[data-period]").innerText()).toContain(march);
    await user.context.close();
  });
});

describe("user text and symbols in their own direction", () => {
  it.each(["ar", "en"])("%s: a long Latin description keeps its first word; US$ reads US$", async (locale) => {
    const user = await signedInPage(suite, `bidi-${locale}`);
    await arrange(user);
    for (const [name, path, ready] of VIEWS) {
      await open(user.page, locale, path, ready);
      const starts = await startShows(user.page, LONG);
      expect(starts.length, name).toBeGreaterThan(0);
      expect(starts, name).toEqual(starts.map(() => true));
      const symbols = await symbolsInOrder(user.page);
      expect(symbols, name).toEqual(symbols.map(() => true));
    }
    await user.context.close();
  });
});

describe("row actions", () => {
  it.each(["ar", "en"])("%s: Home's row actions show on keyboard focus", async (locale) => {
    const user = await signedInPage(suite, `actions-${locale}`);
    await arrange(user);
    await open(user.page, locale, "/account/", "[data-section=recent-expenses] tbody tr");
    const actions = user.page
      .locator("[data-section=recent-expenses] tbody tr")
      .first()
      .locator("td")
      .last()
      .locator("div");
    const opacity = () => actions.evaluate((el) => getComputedStyle(el).opacity);
    await user.page.mouse.move(0, 0);
    expect(await opacity()).toBe("0");
    await actions.locator("button").first().focus();
    await expect.poll(opacity).toBe("1");
    await user.context.close();
  });

  it.each(["ar", "en"])("%s: without hover the row actions are always shown", async (locale) => {
    const user = await signedInPage(suite, `touch-${locale}`, {
      hasTouch: true,
      isMobile: true,
      viewport: { width: 900, height: 800 },
    });
    await arrange(user);
    await open(user.page, locale, "/account/", "[data-section=recent-expenses] tbody tr");
    const actions = user.page
      .locator("[data-section=recent-expenses] tbody tr")
      .first()
      .locator("td")
      .last()
      .locator("div");
    expect(await actions.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    await user.context.close();
  });
});
