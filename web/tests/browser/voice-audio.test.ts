// Real speech end to end: espeak-ng says the panel's own transport example, Chromium's fake
// microphone plays it, and ai-process's recogniser listens to it, with no transcript queued.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import en from "../../src/i18n/messages/en.json";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage } from "./suite";

const BACKENDCTL = join(import.meta.dirname, "../../../local-backend/backendctl");
/** The example the panel shows under its title, without the "Example: “…”" around it. */
const SENTENCE = en.account.voiceExpense.hintTransport.replace(/^Example: “(.*)”$/, "$1");
/** The panel stops a recording at 30 seconds. */
const LONGEST_RECORDING = 30;
// Chromium's fake microphone plays the file from its start when the stream opens, and again
// each time it ends. The quiet before the sentence outlasts the time from opening the stream
// to starting the recorder; the quiet after it makes the file longer than any recording.
const QUIET_BEFORE = 2;

/** The sentence as a 48 kHz WAV file framed in quiet, and the second its speech ends at. */
function spoken(folder: string, sentence: string): { file: string; speechEnds: number } {
  const voice = join(folder, "voice.wav");
  execFileSync("espeak-ng", ["-v", "en-us", "-s", "150", "-w", voice, sentence]);
  const seconds = Number(execFileSync("soxi", ["-D", voice], { encoding: "utf8" }));
  const file = join(folder, "microphone.wav");
  execFileSync("sox", [voice, "-r", "48000", "-b", "16", file, "pad", `${QUIET_BEFORE}`, `${LONGEST_RECORDING}`]);
  return { file, speechEnds: QUIET_BEFORE + seconds };
}

const clock = (seconds: number) => `0:${String(seconds).padStart(2, "0")} / 0:${LONGEST_RECORDING}`;

const folder = mkdtempSync(join(tmpdir(), "quibra-voice-"));
const microphone = spoken(folder, SENTENCE);
afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe("the voice panel listening to real speech", () => {
  const suite = browserSuite([
    "--use-fake-ui-for-media-stream",
    "--use-fake-device-for-media-stream",
    `--use-file-for-fake-audio-capture=${microphone.file}`,
  ]);
  // The queue is the backend's, not a user's: a transcript left by a test that failed before
  // recording would answer this recording instead of the recogniser. Browser test files run
  // one at a time, so nothing else queues while this one runs.
  beforeAll(() => {
    execFileSync(BACKENDCTL, ["drop-transcripts"], { stdio: "ignore" });
  });

  it("shows the amount, currency and category of the panel's spoken transport example", async () => {
    const { page, db, userId } = await signedInPage(suite, "voice-speech");
    // Dictating in English, with euros first among the currencies: only "dirhams" said aloud
    // makes the expense Moroccan dirhams. A new account's categories include Transport.
    await rows(
      db
        .from("settings")
        .update({ enabled_currencies: ["EUR", "MAD", "USD"], transcription_language: "en" })
        .eq("user_id", userId),
    );
    const errors = collectErrors(page);
    await page.reload();
    const panel = page.locator("[data-voice-panel]");

    await panel.getByRole("button", { name: "Start recording" }).click();
    // Counted from the recorder's start, which comes after the file's: the sentence is over.
    await panel.locator("[data-clock]", { hasText: clock(Math.ceil(microphone.speechEnds + 0.5)) }).waitFor();
    await panel.getByRole("button", { name: "Finish" }).click();
    await expect.poll(() => panel.getAttribute("data-state"), { timeout: 30_000 }).toBe("review");

    const heard = await panel.locator("[data-transcript]").innerText();
    const card = panel.locator('[data-review-item="1"]');
    expect(await card.getByLabel("Amount").inputValue(), heard).toBe("35");
    expect(await card.getByRole("combobox", { name: "Currency" }).innerText(), heard).toBe("MAD");
    expect(await card.getByRole("combobox", { name: "Category" }).innerText(), heard).toBe("Transport");
    expect(errors).toEqual([]);
  });
});
