import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, readdirSync, realpathSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { homedir, tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ar from "../../src/i18n/messages/ar.json";
import { collectErrors } from "./chromium";
import { browserSuite, signedInPage } from "./suite";

// The speech model being prepared, as a user meets it: a second real backend of this test's
// own fetches whisper-tiny from a hub on loopback that holds the weights back until the test
// lets them go; the page's recordings are sent to that backend (its tokens are signed alike).
const FAKE_MICROPHONE = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"];
const run = promisify(execFile);
const REPO = join(import.meta.dirname, "../../..");
const PORT = 54371;

/** whisper-tiny's files from the hub cache that `fetch-model` (run by the test set-up) filled. */
function cachedTiny(): Map<string, Buffer> {
  const hub = process.env.HF_HUB_CACHE ?? join(process.env.HF_HOME ?? join(homedir(), ".cache", "huggingface"), "hub");
  const repo = join(hub, "models--openai--whisper-tiny");
  const snapshot = join(repo, "snapshots", readFileSync(join(repo, "refs", "main"), "utf8").trim());
  return new Map(readdirSync(snapshot).map((name) => [name, readFileSync(realpathSync(join(snapshot, name)))]));
}

/** Answers as the model hub does; the weights trickle until `release()`. */
function heldHub(files: Map<string, Buffer>) {
  let released = false;
  const sha = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
  const tags = new Map(
    [...files].map(([name, bytes]) => [name, name.endsWith(".safetensors") ? sha(bytes) : sha(bytes).slice(0, 40)]),
  );
  const server: Server = createServer((req, res) => {
    const name = /^\/openai\/whisper-tiny\/resolve\/main\/(.+)$/.exec(req.url ?? "")?.[1] ?? "";
    const bytes = files.get(name);
    if (!bytes) return void res.writeHead(404).end();
    res.writeHead(200, {
      "content-length": bytes.length,
      etag: `"${tags.get(name)}"`,
      "x-repo-commit": "0000000000000000000000000000000000000002",
    });
    if (req.method === "HEAD") return void res.end();
    if (!name.endsWith(".safetensors")) return void res.end(bytes);
    let sent = 0;
    const step = () => {
      if (res.destroyed) return;
      if (released) return void res.end(bytes.subarray(sent));
      const n = sent < 1 << 20 ? 1 << 20 : 300;
      res.write(bytes.subarray(sent, sent + n));
      sent += n;
      setTimeout(step, 100);
    };
    step();
  });
  return {
    listen: () =>
      new Promise<string>((done) =>
        server.listen(0, "127.0.0.1", () => done(`http://127.0.0.1:${(server.address() as { port: number }).port}`)),
      ),
    release: () => {
      released = true;
    },
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

describe("speech being prepared on this machine", () => {
  const suite = browserSuite(FAKE_MICROPHONE);
  const hub = heldHub(cachedTiny());
  const data = mkdtempSync(join(tmpdir(), "quibra-preparing-"));
  const env = {
    ...process.env,
    QUIBRA_BACKEND_DATA: data,
    QUIBRA_BACKEND_PORT: String(PORT),
    QUIBRA_PG_PORT: String(PORT + 1),
    HF_HUB_CACHE: join(data, "hub"),
    QUIBRA_SPEECH_MODEL: "openai/whisper-tiny",
  };
  const backendctl = (command: string) => run(join(REPO, "local-backend/backendctl"), [command], { env });

  beforeAll(async () => {
    const endpoint = await hub.listen();
    await run(join(REPO, "local-backend/backendctl"), ["start"], { env: { ...env, HF_ENDPOINT: endpoint } });
  }, 120_000);
  afterAll(async () => {
    hub.release();
    await backendctl("stop");
    await hub.close();
    rmSync(data, { recursive: true, force: true });
  }, 60_000);

  const stage = async () => {
    const health = (await (await fetch(`http://127.0.0.1:${PORT}/health`)).json()) as { speech?: { stage?: string } };
    return health.speech?.stage;
  };

  // Arabic, right to left; the other catalogs' texts are checked by the unit tests.
  it("says so with its progress in the user's language, keeps the recording, and sends it again", async () => {
    const texts = ar.account.voiceExpense;
    const preparing = /^يجري تجهيز التعرف على الكلام على هذا الحاسوب \(\d+/;
    const { page } = await signedInPage(suite, "voice-preparing-ar");
    const errors = collectErrors(page);
    await page.route("**/functions/v1/ai-process", async (route) => {
      const response = await route.fetch({ url: `http://127.0.0.1:${PORT}/functions/v1/ai-process` });
      await route.fulfill({ response });
    });
    await page.goto(`${suite.site}/ar/account`);
    const panel = page.locator("[data-voice-panel]");
    await panel.waitFor();

    await panel.getByRole("button", { name: texts.start }).click();
    await panel.locator("[data-clock]", { hasText: "0:01 / 0:30" }).waitFor();
    await panel.getByRole("button", { name: texts.stop }).click();

    const alert = panel.getByRole("alert");
    await alert.waitFor({ timeout: 20_000 });
    expect(await alert.innerText()).toMatch(preparing);
    expect(await panel.getAttribute("data-state")).toBe("ready");
    // The way forward is focused, so the keyboard reaches it at once; pressing it while still
    // held says the same again.
    const again = panel.getByRole("button", { name: texts.retryRecording });
    await expect.poll(() => again.evaluate((button) => button === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    await expect.poll(() => alert.innerText()).toMatch(preparing);

    hub.release();
    await expect.poll(stage, { timeout: 60_000, interval: 250 }).toBe("ready");
    await again.click();
    // Heard now: whatever the tone gave, the answer is no longer "preparing" and nothing is offered again.
    await expect
      .poll(async () => (await panel.getAttribute("data-state")) !== "processing", { timeout: 30_000 })
      .toBe(true);
    await expect.poll(async () => ((await alert.count()) ? await alert.innerText() : "")).not.toMatch(preparing);
    expect(await again.count()).toBe(0);
    expect(errors.filter((e) => !e.includes("status of 503"))).toEqual([]);
  });
});
