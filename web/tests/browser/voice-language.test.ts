import { describe, expect, it } from "vitest";
import type { Expense } from "../../src/backend/rows";
import ar from "../../src/i18n/messages/ar.json";
import fr from "../../src/i18n/messages/fr.json";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage } from "./suite";

// The fake microphone plays a tone. With no transcript queued and no transcription service set
// up, the backend must refuse a language its offline recogniser cannot hear, not guess.
const FAKE_MICROPHONE = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"];

describe("voice in a language the offline recogniser cannot hear", () => {
  const suite = browserSuite(FAKE_MICROPHONE);

  it.each([
    [
      "fr",
      fr.account.voiceExpense,
      /^La saisie vocale en français nécessite un service de transcription.*bouton crayon/,
    ],
    ["ar", ar.account.voiceExpense, /^يتطلب الإدخال الصوتي باللغة العربية خدمة تفريغ صوتي.*بزر القلم/],
  ] as const)("in %s: says so in the user's language and makes no item", async (locale, texts, expected) => {
    const { page, db } = await signedInPage(suite, `voice-offline-${locale}`);
    const errors = collectErrors(page);
    await page.goto(`${suite.site}/${locale}/account`);
    const panel = page.locator("[data-voice-panel]");
    await panel.waitFor();

    await panel.getByRole("button", { name: texts.start }).click();
    await panel.locator("[data-clock]", { hasText: "0:01 / 0:30" }).waitFor();
    await panel.getByRole("button", { name: texts.stop }).click();

    const alert = panel.getByRole("alert");
    await alert.waitFor({ timeout: 20_000 });
    expect(await alert.innerText()).toMatch(expected);
    expect(await panel.getAttribute("data-state")).toBe("ready");
    expect(await panel.locator("[data-review-item]").count()).toBe(0);
    // The way forward the message names is there.
    await expect.poll(() => panel.getByRole("button", { name: texts.manualEntry }).isVisible()).toBe(true);
    expect(await rows<Expense[]>(db.from("expenses").select("*"))).toEqual([]);
    // Chromium reports the refused request itself; nothing else may fail.
    expect(errors.filter((e) => !e.includes("status of 422"))).toEqual([]);
  });
});
