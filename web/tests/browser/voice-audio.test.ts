import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { collectErrors } from "./chromium";
import { browserSuite, signedInPage } from "./suite";

// Real speech end to end: espeak-ng says one of the panel's own example sentences, Chromium's
// fake microphone plays it, and ai-process recognises it with nothing queued.
const SENTENCE = process.env.QUIBRA_VOICE_SENTENCE ?? "Taxi to work this morning, 35 dirhams, transport.";
const folder = mkdtempSync(join(tmpdir(), "quibra-voice-"));
const speech = join(folder, "speech.wav");
execFileSync("espeak-ng", ["-v", "en-us+f2", "-s", "150", "-w", join(folder, "raw.wav"), SENTENCE]);
// Half a second of quiet before and after, at the rate the fake device plays; it loops the file.
execFileSync("sox", [join(folder, "raw.wav"), "-r", "48000", "-b", "16", speech, "pad", "0.5", "0.5"]);
const seconds = Number(execFileSync("soxi", ["-D", speech], { encoding: "utf8" }));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe("the voice panel with real speech", () => {
  const suite = browserSuite([
    "--use-fake-ui-for-media-stream",
    "--use-fake-device-for-media-stream",
    `--use-file-for-fake-audio-capture=${speech}`,
  ]);

  it("shows the amount, currency and category of a spoken example sentence", async () => {
    const { page } = await signedInPage(suite, "voice-speech");
    const errors = collectErrors(page);
    const panel = page.locator("[data-voice-panel]");
    await panel.getByRole("button", { name: "Start recording" }).click();
    const whole = Math.ceil(seconds);
    await panel.locator("[data-clock]", { hasText: `0:0${whole} / 0:30` }).waitFor({ timeout: 20_000 });
    await panel.getByRole("button", { name: "Finish" }).click();
    await expect.poll(() => panel.getAttribute("data-state"), { timeout: 30_000 }).toBe("review");

    const transcript = await panel.locator("[data-transcript]").innerText();
    const card = panel.locator('[data-review-item="1"]');
    expect(await card.getByLabel("Amount").inputValue(), transcript).toBe("35");
    expect(await card.getByRole("combobox", { name: "Currency" }).innerText()).toBe("MAD");
    expect(await card.getByRole("combobox", { name: "Category" }).innerText()).toBe("Transport");
    expect(errors).toEqual([]);
  });
});
