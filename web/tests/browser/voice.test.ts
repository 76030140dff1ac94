import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Debt, Expense, RecurringExpense } from "../../src/backend/rows";
import { FIXED_NOW, isoDay } from "../support/clock";
import { ownerDb } from "../support/owner-db";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage, type BrowserSuite } from "./suite";

// The fake microphone plays a tone; what ai-process "hears" is the transcript queued for it.
const FAKE_MICROPHONE = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"];
const BACKENDCTL = join(import.meta.dirname, "../../../local-backend/backendctl");
const TODAY = isoDay();

function queueTranscript(text: string): void {
  execFileSync(BACKENDCTL, ["queue-transcript", text], { stdio: "ignore" });
}

async function voiceHome(suite: BrowserSuite, tag: string) {
  const user = await signedInPage(suite, tag);
  const errors = collectErrors(user.page);
  const panel = user.page.locator("[data-voice-panel]");
  await panel.waitFor();
  return { ...user, errors, panel };
}

const stateOf = (panel: Locator) => panel.getAttribute("data-state");

/** Records about a second from the keyboard: Enter on the record button, Enter on "Finish". */
async function dictate(page: Page, panel: Locator, transcript: string, button = "Start recording") {
  queueTranscript(transcript);
  await panel.getByRole("button", { name: button }).focus();
  await page.keyboard.press("Enter");
  await panel.locator("[data-clock]", { hasText: "0:01 / 0:30" }).waitFor();
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Finish");
  await page.keyboard.press("Enter");
  await expect.poll(() => stateOf(panel), { timeout: 20_000 }).toBe("review");
}

const card = (panel: Locator, position: number) => panel.locator(`[data-review-item="${position}"]`);

/** The id an item is saved under, as its card's fields carry it. */
async function itemId(panel: Locator, position: number): Promise<string> {
  const id = await card(panel, position).getByLabel("Amount").getAttribute("id");
  return id!.replace(/^voice-/, "").replace(/-amount$/, "");
}

async function saved(db: BackendClient) {
  return {
    expenses: await rows<Expense[]>(db.from("expenses").select("*").order("amount")),
    debts: await rows<Debt[]>(db.from("debts").select("*")),
    recurring: await rows<RecurringExpense[]>(db.from("recurring_expenses").select("*")),
  };
}

function tableItems(page: Page): Promise<string[]> {
  return page.locator("[data-section=recent-expenses] tbody tr td:nth-child(2)").allTextContents();
}

const FIRST = "Taxi to work 35 dirhams and gym 40 dirhams every week and internet subscription 250 dirhams every month";
const CORRECTION = "the first one was 45 dirhams";

describe("the voice panel", () => {
  const suite = browserSuite(FAKE_MICROPHONE);

  it("records, reviews, takes edits and a spoken correction, and saves exactly the rows of each item", async () => {
    const { page, panel, db, userId, errors } = await voiceHome(suite, "voice-flow");
    await dictate(page, panel, FIRST);
    expect(await panel.locator("[data-transcript]").innerText()).toBe(FIRST);
    expect(await panel.locator("[data-kind]").allInnerTexts()).toEqual(["Expense", "Recurring", "Recurring"]);
    const ids = [await itemId(panel, 1), await itemId(panel, 2), await itemId(panel, 3)];

    await card(panel, 1).getByLabel("Merchant").fill("Petit taxi");
    const gym = card(panel, 2);
    await gym.getByRole("checkbox", { name: "Debt" }).click();
    expect(await gym.locator("[data-kind]").innerText()).toBe("Debt");
    expect(await gym.getByRole("checkbox", { name: "Recurring" }).getAttribute("data-state")).toBe("unchecked");
    expect(await gym.getByLabel("Frequency").count()).toBe(0);
    await gym.getByLabel("Person").fill("Karim");
    await gym.getByLabel("Due date").fill("2026-04-01");

    await dictate(page, panel, CORRECTION, "Correct by voice");
    const transcript = `${FIRST} [Correction: ${CORRECTION}]`;
    expect(await panel.locator("[data-transcript]").innerText()).toBe(transcript);
    expect([await itemId(panel, 1), await itemId(panel, 2), await itemId(panel, 3)]).toEqual(ids);
    expect(await card(panel, 1).getByLabel("Amount").inputValue()).toBe("45");
    expect(await card(panel, 1).getByLabel("Merchant").inputValue()).toBe("Petit taxi");
    expect(await card(panel, 2).getByLabel("Person").inputValue()).toBe("Karim");

    await panel.getByRole("button", { name: "Save (3)" }).focus();
    await page.keyboard.press("Enter");
    await panel.getByText("3 item(s) synced.", { exact: true }).waitFor();
    // The list on Home was read again before "Saved" showed.
    expect(await tableItems(page)).toEqual(expect.arrayContaining(["Taxi to work", "Internet subscription"]));

    const [taxi, gymId, internet] = ids as [string, string, string];
    const { expenses, debts, recurring } = await saved(db);
    const savedAt = expenses[0]!.updated_at;
    expect(new Date(savedAt!).getTime()).toBe(FIXED_NOW.getTime());
    const common = { user_id: userId, currency: "MAD", raw_transcript: transcript, deleted_at: null, date: TODAY };
    expect(expenses).toEqual([
      expect.objectContaining({ ...common, id: taxi, amount: 45, item: "Taxi to work", merchant: "Petit taxi" }),
      expect.objectContaining({ ...common, id: internet, amount: 250, item: "Internet subscription", merchant: null }),
    ]);
    expect(expenses.map((row) => row.updated_at)).toEqual([savedAt, savedAt]);
    expect(debts).toEqual([
      expect.objectContaining({
        id: `voice-debt-${gymId}`,
        user_id: userId,
        amount: 40,
        currency: "MAD",
        person: "Karim",
        direction: "unspecified",
        due_date: "2026-04-01",
        is_settled: false,
        updated_at: savedAt,
      }),
    ]);
    expect(recurring).toEqual([
      expect.objectContaining({
        id: `voice-recurring-${internet}`,
        amount: 250,
        frequency: "monthly",
        day_of_month: Number(TODAY.slice(8)),
        next_due_date: "2026-04-16",
        is_active: true,
        updated_at: savedAt,
      }),
    ]);

    await panel.getByRole("button", { name: "Done" }).click();
    expect(await stateOf(panel)).toBe("ready");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Start recording");
    expect(errors).toEqual([]);
  });

  it("shows who owes whom as said, takes a change from the keyboard, and saves each debt with its direction", async () => {
    const { page, panel, db, errors } = await voiceHome(suite, "voice-debt-ways");
    await dictate(page, panel, "I lent Nadia 300 dirhams and I owe Omar 40 euros and a loan of 50 dirhams");
    expect(await panel.locator("[data-kind]").allInnerTexts()).toEqual(["Debt", "Debt", "Debt"]);
    const direction = (position: number) => card(panel, position).getByRole("combobox", { name: "Who owes" });
    expect(await Promise.all([1, 2, 3].map((position) => direction(position).textContent()))).toEqual([
      "Owed to me",
      "I owe",
      "Not specified",
    ]);
    expect(await card(panel, 1).getByLabel("Person").inputValue()).toBe("Nadia");
    expect(await card(panel, 2).getByLabel("Person").inputValue()).toBe("Omar");

    await direction(3).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("option", { name: "I owe", exact: true }).waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    expect(await direction(3).textContent()).toBe("I owe");

    await panel.getByRole("button", { name: "Save (3)" }).click();
    await panel.getByText("3 item(s) synced.", { exact: true }).waitFor();
    const { debts } = await saved(db);
    expect(debts.map((row) => [row.amount, row.currency, row.person, row.direction]).sort()).toEqual([
      [300, "MAD", "Nadia", "owed_to_me"],
      [40, "EUR", "Omar", "owed_by_me"],
      [50, "MAD", null, "owed_by_me"],
    ]);
    expect(errors).toEqual([]);
  });

  it("cancelling a correction leaves the review as it was and sends nothing", async () => {
    const { page, panel } = await voiceHome(suite, "voice-cancel");
    await dictate(page, panel, "Coffee 12 dirhams");
    let requests = 0;
    page.on("request", (request) => {
      if (request.url().includes("/functions/v1/ai-process")) requests++;
    });
    await panel.getByRole("button", { name: "Correct by voice" }).click();
    await panel
      .getByText("Dictate only the correction…", { exact: true })
      .and(panel.locator("p:not([role])"))
      .waitFor();
    await page.keyboard.press("Escape");
    expect(await stateOf(panel)).toBe("review");
    expect(await panel.locator("[data-transcript]").innerText()).toBe("Coffee 12 dirhams");
    expect(await panel.getByRole("button", { name: "Remove" }).count()).toBe(0);
    expect(requests).toBe(0);
  });

  it("refuses to save an emptied amount and tells what to check", async () => {
    const { panel, db } = await voiceHome(suite, "voice-invalid");
    await dictate(panel.page(), panel, "Coffee 12 dirhams");
    await card(panel, 1).getByLabel("Amount").fill("");
    await panel.getByRole("button", { name: "Save (1)" }).click();
    await panel.getByRole("alert").getByText("Check the amounts and descriptions before saving.").waitFor();
    expect(await stateOf(panel)).toBe("review");
    expect((await saved(db)).expenses).toEqual([]);
  });

  it.each([
    ["the debts write fails in the backend", "refused"],
    ["the connection drops before the debts write arrives", "lost"],
    ["the connection drops after the debts write was committed", "unanswered"],
  ] as const)("when %s, a second save leaves each item exactly once", async (_, fault) => {
    const { page, panel, db, userId } = await voiceHome(suite, `voice-fault-${fault}`);
    await dictate(page, panel, "Taxi to work 35 dirhams and lent Karim 200 dirhams");
    expect(await panel.locator("[data-kind]").allInnerTexts()).toEqual(["Expense", "Debt"]);

    let heal = () => {};
    if (fault === "refused") heal = ownerDb.failWritesOf("debts", userId);
    else {
      await page.route(
        "**/rest/v1/debts?*",
        async (route) => {
          if (fault === "unanswered") await route.fetch();
          await route.abort("connectionreset");
        },
        { times: 1 },
      );
    }
    await panel.getByRole("button", { name: "Save (2)" }).click();
    await panel.getByText("Saving failed. You can retry without creating duplicates.").waitFor();
    expect(await stateOf(panel)).toBe("review");
    heal();

    await panel.getByRole("button", { name: "Save (2)" }).click();
    await panel.getByText("2 item(s) synced.", { exact: true }).waitFor();
    const { expenses, debts } = await saved(db);
    expect(expenses.map((row) => [row.item, row.amount])).toEqual([["Taxi to work", 35]]);
    expect(debts.map((row) => [row.person, row.amount])).toEqual([["Karim", 200]]);
  });
});
