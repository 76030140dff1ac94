import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Debt, Expense } from "../../src/backend/rows";
import { fixClock } from "../support/clock";
import { ownerDb } from "../support/owner-db";
import { collectErrors } from "./chromium";
import { BACKEND, browserSuite, rows, signedInPage } from "./suite";

// The fake microphone plays a tone; what ai-process "hears" is the transcript queued for it.
const FAKE_MICROPHONE = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"];
const BACKENDCTL = join(import.meta.dirname, "../../../local-backend/backendctl");

const liveExpenses = (db: BackendClient) =>
  rows<Expense[]>(db.from("expenses").select("*").is("deleted_at", null).order("amount"));

async function goTo(page: Page, label: string, view: string) {
  await page.getByRole("link", { name: label, exact: true }).click();
  await page.locator(`[data-view="${view}"]`).waitFor();
}

const statsTotal = (page: Page) => page.locator("[data-section=headline] [data-total]").innerText();

/** The CSV the Stats view exports now, as text. */
async function exportedCsv(page: Page): Promise<string> {
  await page.locator("[data-export]").click();
  const dialog = page.getByRole("dialog", { name: "Export CSV" });
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    dialog.getByRole("button", { name: "Export" }).click(),
  ]);
  const text = readFileSync(await download.path(), "utf8");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  return text;
}

async function addOnHome(page: Page, amount: string, item: string) {
  await page.getByRole("button", { name: "Add manually" }).click();
  const dialog = page.locator('[data-dialog="add-expense"]');
  await dialog.getByLabel("Amount").fill(amount);
  await dialog.getByLabel("Description").fill(item);
  await dialog.getByRole("button", { name: "Save expense" }).click();
  return dialog;
}

const stateOf = (panel: Locator) => panel.getAttribute("data-state");

/** Records about a second from the keyboard, as a person would, and waits for the review. */
async function dictate(panel: Locator, transcript: string, button = "Start recording") {
  execFileSync(BACKENDCTL, ["queue-transcript", transcript], { stdio: "ignore" });
  await panel.getByRole("button", { name: button }).click();
  await panel.locator("[data-clock]", { hasText: "0:01 / 0:30" }).waitFor();
  await panel.getByRole("button", { name: "Finish" }).click();
  await expect.poll(() => stateOf(panel), { timeout: 20_000 }).toBe("review");
}

const itemIds = (panel: Locator) =>
  panel.locator("[data-review-item]").evaluateAll((cards) =>
    cards.map((card) =>
      card
        .querySelector("input[id$='-amount']")!
        .id.replace(/^voice-/, "")
        .replace(/-amount$/, ""),
    ),
  );

describe("every view shows every write", () => {
  const suite = browserSuite(FAKE_MICROPHONE);

  it("an expense added on Home is in Stats and its export without a reload", async () => {
    const { page, context } = await signedInPage(suite, "stale-home", { acceptDownloads: true });
    const errors = collectErrors(page);
    await goTo(page, "Stats", "stats");
    expect(await statsTotal(page)).toBe("$0");
    await goTo(page, "Home", "home");
    const dialog = await addOnHome(page, "42", "Stale-proof lunch");
    await dialog.waitFor({ state: "hidden" });
    await goTo(page, "Stats", "stats");
    await expect.poll(() => statsTotal(page)).toBe("$42");
    expect(await exportedCsv(page)).toContain("Stale-proof lunch");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("an amount larger or finer than any money keeps Save off and says why, on Home and on Debts", async () => {
    const { page, context, db } = await signedInPage(suite, "money-bound");
    await goTo(page, "Home", "home");
    await page.getByRole("button", { name: "Add manually" }).click();
    const expense = page.locator('[data-dialog="add-expense"]');
    await expense.getByLabel("Description").fill("Island");
    const note = "Amounts are below 1,000,000,000,000 and have at most 4 decimal places.";
    for (const amount of ["1e300", "1000000000000", "0.00001"]) {
      await expense.getByLabel("Amount").fill(amount);
      await expect.poll(() => expense.getByRole("status").textContent()).toBe(note);
      expect(await expense.getByRole("button", { name: "Save expense" }).isDisabled()).toBe(true);
    }
    await expense.getByLabel("Amount").fill("999999999999.99");
    expect(await expense.getByRole("status").count()).toBe(0);
    expect(await expense.getByRole("button", { name: "Save expense" }).isEnabled()).toBe(true);
    await page.keyboard.press("Escape");

    await goTo(page, "Debts", "debts");
    await page.getByRole("button", { name: "Add debt" }).click();
    const debt = page.getByRole("dialog");
    await debt.getByLabel("Amount").fill("1e13");
    await expect.poll(() => debt.getByRole("status").textContent()).toBe(note);
    expect(await liveExpenses(db)).toEqual([]);
    await context.close();
  });

  it("a voice save is in Stats and Recurring, a category renamed in Settings in both, without a reload", async () => {
    const { page, context } = await signedInPage(suite, "stale-voice", { acceptDownloads: true });
    await goTo(page, "Recurring", "recurring");
    await goTo(page, "Stats", "stats");
    await goTo(page, "Home", "home");
    const panel = page.locator("[data-voice-panel]");
    await dictate(panel, "Gym 40 dirhams every month");
    await panel.getByRole("button", { name: "Save (1)" }).click();
    await panel.getByText("1 item(s) synced.", { exact: true }).waitFor();

    await goTo(page, "Recurring", "recurring");
    const card = page.locator("[data-recurring]");
    await expect.poll(() => card.count()).toBe(1);
    const [categoryName] = (await card.locator("bdi").allTextContents()) as [string];
    await goTo(page, "Stats", "stats");
    await expect.poll(() => page.locator("[data-breakdown] [data-name]").allTextContents()).toEqual([categoryName]);
    expect(await exportedCsv(page)).toContain("Gym");

    await goTo(page, "Settings", "settings");
    await page.getByRole("tab", { name: "Categories" }).click();
    await page.getByRole("button", { name: `Edit ${categoryName}` }).click();
    const edit = page.getByRole("dialog", { name: "Edit category" });
    await edit.getByPlaceholder("Category name").fill("Renamed here");
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    await goTo(page, "Stats", "stats");
    await expect.poll(() => page.locator("[data-breakdown] [data-name]").allTextContents()).toEqual(["Renamed here"]);
    await goTo(page, "Recurring", "recurring");
    await expect.poll(() => card.locator("bdi").first().textContent()).toBe("Renamed here");
    await context.close();
  });
});

describe("rates are never lost", () => {
  const suite = browserSuite();

  it("a save while the rates are still loading waits for them and stores the dollar value", async () => {
    const { page, context, db, userId } = await signedInPage(suite, "rates-pending");
    const arranged = await db
      .from("settings")
      .update({ enabled_currencies: ["MAD", "EUR"] })
      .eq("user_id", userId);
    expect(arranged.error).toBeNull();
    // The next rates read is held until released.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route(`${BACKEND}/rest/v1/exchange_rates*`, async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    await page.locator('[data-view="home"]').waitFor();
    const dialog = await addOnHome(page, "99.5", "Held rates");
    await expect.poll(() => dialog.getByRole("button", { name: "Saving..." }).count()).toBe(1);
    expect(await liveExpenses(db)).toEqual([]);
    release();
    await dialog.waitFor({ state: "hidden" });
    const [row] = await liveExpenses(db);
    expect(row).toMatchObject({ currency: "MAD", amount: 99.5 });
    expect(row!.amount_usd).toBeCloseTo(99.5 / 9.95, 9);
    await context.close();
  });

  it("after the rates read failed, the editor says so, stores nothing and succeeds on retry", async () => {
    const { page, context, db } = await signedInPage(suite, "rates-failed");
    await page.route(`${BACKEND}/rest/v1/exchange_rates*`, (route) => route.abort("connectionreset"));
    await page.reload();
    await page.locator('[data-view="home"]').waitFor();
    const dialog = await addOnHome(page, "20", "Needs a rate");
    const alert = dialog.getByRole("alert");
    await expect(alert.innerText()).resolves.toBe(
      "Exchange rates could not be loaded, so this amount cannot be converted. Check your connection and save again.",
    );
    expect(await liveExpenses(db)).toEqual([]);

    await page.unroute(`${BACKEND}/rest/v1/exchange_rates*`);
    await dialog.getByRole("button", { name: "Save expense" }).click();
    await dialog.waitFor({ state: "hidden" });
    const [row] = await liveExpenses(db);
    // The default list starts with USD, at its rate of 1.
    expect(row).toMatchObject({ item: "Needs a rate", currency: "USD", amount_usd: 20 });
    await context.close();
  });
});

describe("the voice review after a partial save", () => {
  const suite = browserSuite(FAKE_MICROPHONE);

  it("a spoken removal after a partly failed save leaves exactly the surviving rows", async () => {
    const { page, context, db, userId } = await signedInPage(suite, "voice-removal");
    const panel = page.locator("[data-voice-panel]");
    await dictate(panel, "Taxi to work 35 dirhams and lunch 60 dirhams and lent Karim 200 dirhams");
    expect(await panel.locator("[data-kind]").allInnerTexts()).toEqual(["Expense", "Expense", "Debt"]);
    const [, lunch, karim] = await itemIds(panel);

    const heal = ownerDb.failWritesOf("debts", userId);
    await panel.getByRole("button", { name: "Save (3)" }).click();
    await panel.getByText("Saving failed. You can retry without creating duplicates.").waitFor();
    heal();
    expect((await liveExpenses(db)).map((row) => row.item)).toEqual(["Taxi to work", "Lunch"]);

    await dictate(panel, "remove the first one", "Correct by voice");
    expect(await itemIds(panel)).toEqual([lunch, karim]);
    await panel.getByRole("button", { name: "Save (2)" }).click();
    await panel.getByText("2 item(s) synced.", { exact: true }).waitFor();

    const expenses = await liveExpenses(db);
    expect(expenses.map((row) => [row.id, row.item, row.amount])).toEqual([[lunch, "Lunch", 60]]);
    const debts = await rows<Debt[]>(db.from("debts").select("*").is("deleted_at", null));
    expect(debts.map((row) => [row.id, row.person, row.amount])).toEqual([[`voice-debt-${karim}`, "Karim", 200]]);
    await context.close();
  });

  it("after the rates read failed, the voice save says so, stores nothing and succeeds on retry", async () => {
    const { page, context, db } = await signedInPage(suite, "voice-rates");
    await page.route(`${BACKEND}/rest/v1/exchange_rates*`, (route) => route.abort("connectionreset"));
    await page.reload();
    const panel = page.locator("[data-voice-panel]");
    await dictate(panel, "Coffee 12 dirhams");
    await panel.getByRole("button", { name: "Save (1)" }).click();
    await panel
      .getByRole("alert")
      .getByText("Exchange rates could not be loaded, so the amounts cannot be converted.", { exact: false })
      .waitFor();
    expect(await stateOf(panel)).toBe("review");
    expect(await liveExpenses(db)).toEqual([]);

    await page.unroute(`${BACKEND}/rest/v1/exchange_rates*`);
    await panel.getByRole("button", { name: "Save (1)" }).click();
    await panel.getByText("1 item(s) synced.", { exact: true }).waitFor();
    const [row] = await liveExpenses(db);
    expect(row).toMatchObject({ currency: "MAD", amount: 12, rate_to_usd: 9.95 });
    expect(row!.amount_usd).toBeCloseTo(12 / 9.95, 9);
    await context.close();
  });

  it("catches an emptied date and a recording under a second before anything is sent", async () => {
    const { page, context, db } = await signedInPage(suite, "voice-checks");
    const panel = page.locator("[data-voice-panel]");
    await dictate(panel, "Coffee 12 dirhams");
    await panel.locator("[data-review-item='1']").getByLabel("Date").fill("");
    await panel.getByRole("button", { name: "Save (1)" }).click();
    await panel.getByRole("alert").getByText("Every item needs a date. Pick one before saving.").waitFor();
    expect(await stateOf(panel)).toBe("review");
    expect(await liveExpenses(db)).toEqual([]);

    let sent = 0;
    page.on("request", (request) => {
      if (request.url().includes("/functions/v1/ai-process")) sent++;
    });
    await panel.getByRole("button", { name: "Correct by voice" }).click();
    await panel.getByRole("button", { name: "Finish" }).click();
    await panel.getByRole("alert").getByText("That recording was too short.", { exact: false }).waitFor();
    expect(await stateOf(panel)).toBe("review");
    expect(sent).toBe(0);
    await context.close();
  });
});

// A clock change and a midnight, each in a zone east and west of Greenwich.
describe("Stats and the calendar", () => {
  const suite = browserSuite();

  it.each([
    // New York leaves summer time on 1 November 2026: 1-14 November is 14 days, compared with 18-31 October.
    ["America/New_York", "2026-11-14T22:00:00Z", "2026-10-17", "2026-10-18"],
    // Paris leaves it on 25 October 2026: all October is 31 days, compared with 31 August to 30 September.
    ["Europe/Paris", "2026-10-31T20:00:00Z", "2026-08-30", "2026-08-31"],
  ])(
    "in %s the month to date across the autumn change compares as many days before it",
    async (zone, now, outside, inside) => {
      const { page, context, db, userId } = await signedInPage(suite, `stats-autumn-${zone.split("/")[1]}`, {
        timezoneId: zone,
      });
      const day = now.slice(0, 10);
      const spent = [
        { item: "In range", amount: 100, date: day },
        { item: "Day before the period", amount: 1000, date: outside },
        { item: "First day of the period", amount: 50, date: inside },
      ];
      const { error } = await db
        .from("expenses")
        .insert(spent.map((row) => ({ ...row, currency: "USD", amount_usd: row.amount, user_id: userId })) as never);
      expect(error).toBeNull();
      await fixClock(context, new Date(now));
      await page.goto(`${suite.site}/en/account/dashboard/`);
      await page.locator("[data-section=headline] [data-total]").waitFor();
      // 100 against 50: the day before the period is not counted.
      await expect.poll(() => page.locator('[data-tile="vs-previous"] [data-value]').innerText()).toBe("+100%");
      await context.close();
    },
  );

  it.each([
    ["America/Los_Angeles", "2026-03-16T06:59:59.000Z", "Mar 15, 2026", "Mar 16, 2026"],
    ["Asia/Tokyo", "2026-03-16T14:59:59.000Z", "Mar 16, 2026", "Mar 17, 2026"],
  ])(
    "in %s, left open past midnight, Today and the calendar move to the new day",
    async (zone, before, dayBefore, dayAfter) => {
      const { page, context } = await signedInPage(suite, `stats-midnight-${zone.split("/")[1]}`, { timezoneId: zone });
      await fixClock(context, new Date(before));
      await page.goto(`${suite.site}/en/account/dashboard/`);
      const picker = page.locator("[data-range-picker]");
      await picker.click();
      await page.locator("[data-presets]").getByRole("button", { name: "Today" }).click();
      await expect.poll(() => picker.innerText()).toBe(`${dayBefore} - ${dayBefore}`);

      await fixClock(context, new Date(new Date(before).getTime() + 2000));
      await expect.poll(() => picker.innerText(), { timeout: 10_000 }).toBe(`${dayAfter} - ${dayAfter}`);
      await picker.click();
      // The new day is offered in the calendar, the one after it is not.
      const popover = page.locator("[data-range-popover]");
      const newDay = Number(dayAfter.split(" ")[1]!.replace(",", ""));
      const cell = (date: number) =>
        popover.locator("button[name='day'], [role=gridcell] button").getByText(String(date), { exact: true });
      expect(await cell(newDay).first().isDisabled()).toBe(false);
      expect(
        await cell(newDay + 1)
          .first()
          .isDisabled(),
      ).toBe(true);
      await context.close();
    },
  );
});
