// The voice panel inside the real host, on WebKit's synthetic microphone: what it records is
// read back by the local backend's own decoder, and a dictation with a spoken correction saves
// exactly the rows of each item. Needs the local backend at the address the site was built
// with, started with QUIBRA_AI_QUEUE=1 QUIBRA_AI_TODAY=2026-03-16 (as scripts/test-all does).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as account from "./support/account.mjs";
import { Desktop, repo, until } from "./support/harness.mjs";

const backendctl = path.join(repo, "local-backend/backendctl");
const audioSeconds = path.join(repo, "build/local-backend/quibra-audio-seconds");
// The tests' fixed "now", the day the backend was told is today.
const FIXED_NOW = Date.parse("2026-03-16T09:30:00Z");
const TODAY = "2026-03-16";

let desktop;
let session;
const execute = (script, ...args) => session.execute(script, ...args);

// One user for the file: the recordings of the first test name no expense and save nothing.
before(async () => {
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
  await account.signIn(desktop, session, account.uniqueEmail("desktop-voice"));
  // Home has loaded, as a person would see it before pressing the record button.
  await until("Home's table", async () =>
    ((await textOf("[data-section=recent-expenses]")) ?? "").includes("No expenses yet"),
  );
  await until("the voice panel", () => account.hydrated(session, "[data-voice-panel] button"));
  await until("a smooth meter", meterIsSmooth, { timeout: 30000, interval: 500 });
});

/**
 * Whether the meter moves smoothly: two seconds of display frames of a recording, cancelled
 * after, each within 50 ms of the one before. In the first recordings after Home shows, each
 * frame that moves the meter takes about 60 ms, so the clock, and the press on "Finish" with
 * it, comes up to 0.3 s late, while the recording itself keeps exact time.
 */
async function meterIsSmooth() {
  await account.press(session, "Start recording", "[data-voice-panel]");
  await until("the recording", async () => (await stateOf()) === "recording");
  const isSmooth = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const frames = [];
     const frame = (now) => {
       frames.push(now);
       if (now - frames[0] < 2000) return requestAnimationFrame(frame);
       done(frames.slice(1).every((at, i) => at - frames[i] < 50));
     };
     requestAnimationFrame(frame);`,
  );
  await account.press(session, "Cancel", "[data-voice-panel]");
  await until("the panel ready", async () => (await stateOf()) === "ready");
  return isSmooth;
}

after(async () => {
  await session?.close();
  await desktop?.stop();
});

const queueTranscript = (text) => execFileSync(backendctl, ["queue-transcript", text], { stdio: "ignore" });
const stateOf = () => execute(`return document.querySelector('[data-voice-panel]')?.getAttribute('data-state')`);


// Keeps the audio part of every request the panel sends to ai-process, as it was sent.
const keepUploads = () =>
  execute(
    `if (window.__voiceUploads) return;
     window.__voiceUploads = [];
     const send = window.fetch;
     window.fetch = (input, init) => {
       const body = init?.body;
       if (String(input).includes('/functions/v1/ai-process') && body instanceof FormData)
         window.__voiceUploads.push(body.get('audio'));
       return send.call(window, input, init);
     };`,
  );

/** The upload at that position, as bytes. */
async function upload(position) {
  const base64 = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const reader = new FileReader();
     reader.onload = () => done(reader.result.slice(reader.result.indexOf(',') + 1));
     reader.onerror = () => done(null);
     reader.readAsDataURL(window.__voiceUploads[arguments[0]]);`,
    position,
  );
  return Buffer.from(base64, "base64");
}

const uploadCount = () => execute(`return window.__voiceUploads.length`);

/**
 * Starts a recording with the named button and presses "Finish" the moment the clock shows
 * that many seconds, as a person watching it would; resolves once the panel left "recording".
 */
async function record(seconds, button = "Start recording") {
  await account.press(session, button, "[data-voice-panel]");
  await until("the recording", async () => (await stateOf()) === "recording");
  await account.finishAt(session, seconds);
}

test("twenty recordings of three seconds in a row each decode to three seconds", async () => {
  await keepUploads();
  const dir = fs.mkdtempSync(path.join(desktop.home.root, "recordings-"));
  const files = [];
  for (let i = 0; i < 20; i++) {
    // Heard as naming no expense, the recording leaves the panel ready for the next one.
    queueTranscript("nothing to add");
    await record(3);
    await until("the upload", async () => (await uploadCount()) === i + 1);
    await until("the panel back to ready", async () => (await stateOf()) === "ready", { timeout: 30000 });
    const file = path.join(dir, `recording-${i + 1}.ogg`);
    fs.writeFileSync(file, await upload(i));
    files.push(file);
  }
  const seconds = execFileSync(audioSeconds, files, {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  })
    .trim()
    .split("\n")
    .map(Number);
  const off = seconds.filter((value) => Math.abs(value - 3) > 0.1);
  assert.deepEqual(off, [], `the recordings last ${seconds.join(", ")} s`);
});

/** The user's rows of a table, through the backend's REST interface under the user's session. */
async function rows(table, query = "") {
  const { token } = await account.sessionRecord(session);
  const response = await fetch(`${account.backend}/rest/v1/${table}?select=*${query}`, {
    headers: {
      apikey: account.settings.publishableKey,
      authorization: `Bearer ${token}`,
    },
  });
  assert.ok(response.ok, `reading ${table} failed: ${response.status}`);
  return response.json();
}

const pick = (row, keys) => Object.fromEntries(keys.map((key) => [key, row[key]]));
const card = (position) => `[data-voice-panel] [data-review-item="${position}"]`;
const textOf = (selector) => execute(`return document.querySelector(arguments[0])?.innerText ?? null`, selector);
const valueOf = (selector) => execute(`return document.querySelector(arguments[0])?.value ?? null`, selector);

/** The id an item is saved under, as its card's fields carry it. */
const itemId = async (position) =>
  (await execute(`return document.querySelector(arguments[0] + ' input[id$="-amount"]').id`, card(position)))
    .replace(/^voice-/, "")
    .replace(/-amount$/, "");

// A date field takes its value as the page sets it: WebKit's date field does not take typed text.
const setDate = (selector, value) =>
  execute(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    selector,
    value,
  );

const FIRST = "Taxi to work 35 dirhams and gym 40 dirhams every week and internet subscription 250 dirhams every month";
const CORRECTION = "the first one was 45 dirhams";

test("a dictation with edits, a debt tick and a spoken correction saves exactly the rows of each item", async () => {
  await account.fixClock(session, FIXED_NOW);

  queueTranscript(FIRST);
  await record(1);
  await until("the review", async () => (await stateOf()) === "review", {
    timeout: 20000,
  });
  assert.equal(await textOf("[data-voice-panel] [data-transcript]"), FIRST);
  assert.deepEqual(
    await execute(`return [...document.querySelectorAll('[data-voice-panel] [data-kind]')].map((b) => b.innerText)`),
    ["Expense", "Recurring", "Recurring"],
  );
  const ids = [await itemId(1), await itemId(2), await itemId(3)];
  const [taxi, gym, internet] = ids;

  await account.type(session, `#voice-${taxi}-merchant`, "Petit taxi");
  await session.click(await session.find(`#voice-${gym}-debt`));
  await until("the gym as a debt", async () => (await textOf(`${card(2)} [data-kind]`)) === "Debt");
  assert.equal(
    await execute(`return document.querySelector(arguments[0]).getAttribute('data-state')`, `#voice-${gym}-recurring`),
    "unchecked",
  );
  assert.equal(await execute(`return !!document.querySelector(arguments[0])`, `#voice-${gym}-frequency`), false);
  await account.type(session, `#voice-${gym}-merchant`, "Karim");
  await setDate(`#voice-${gym}-dueDate`, "2026-04-01");

  const transcript = `${FIRST} [Correction: ${CORRECTION}]`;
  queueTranscript(CORRECTION);
  await record(1, "Correct by voice");
  await until(
    "the corrected review",
    async () => (await textOf("[data-voice-panel] [data-transcript]")) === transcript,
    {
      timeout: 20000,
    },
  );
  assert.deepEqual([await itemId(1), await itemId(2), await itemId(3)], ids);
  assert.equal(await valueOf(`#voice-${taxi}-amount`), "45");
  assert.equal(await valueOf(`#voice-${taxi}-merchant`), "Petit taxi");
  assert.equal(await valueOf(`#voice-${gym}-merchant`), "Karim");
  assert.equal(await valueOf(`#voice-${gym}-dueDate`), "2026-04-01");

  await account.press(session, "Save (3)", "[data-voice-panel]");
  await until("the saved panel", async () =>
    ((await textOf("[data-voice-panel]")) ?? "").includes("3 item(s) synced."),
  );
  // Home reads its list again after the save, without a reload.
  const listedItems = () =>
    execute(
      `return [...document.querySelectorAll('[data-section=recent-expenses] tbody tr td:nth-child(2)')].map((td) => td.textContent)`,
    );
  await until("Home listing the saved expenses", async () => {
    const listed = await listedItems();
    return listed.includes("Taxi to work") && listed.includes("Internet subscription");
  });

  const { userId } = await account.sessionRecord(session);
  const savedAt = new Date(FIXED_NOW).toISOString();
  const when = (row) => ({
    ...row,
    updated_at: new Date(row.updated_at).toISOString(),
  });
  const expenses = (await rows("expenses", "&order=amount")).map(when);
  const common = {
    user_id: userId,
    currency: "MAD",
    raw_transcript: transcript,
    deleted_at: null,
    date: TODAY,
    updated_at: savedAt,
  };
  const expenseKeys = ["id", "amount", "item", "merchant", ...Object.keys(common)];
  assert.deepEqual(
    expenses.map((row) => pick(row, expenseKeys)),
    [
      {
        ...common,
        id: taxi,
        amount: 45,
        item: "Taxi to work",
        merchant: "Petit taxi",
      },
      {
        ...common,
        id: internet,
        amount: 250,
        item: "Internet subscription",
        merchant: null,
      },
    ].map((row) => pick(row, expenseKeys)),
  );
  const debt = {
    id: `voice-debt-${gym}`,
    user_id: userId,
    amount: 40,
    currency: "MAD",
    person: "Karim",
    direction: "unspecified",
    due_date: "2026-04-01",
    is_settled: false,
    updated_at: savedAt,
  };
  assert.deepEqual(
    (await rows("debts")).map((row) => pick(when(row), Object.keys(debt))),
    [debt],
  );
  const recurring = {
    id: `voice-recurring-${internet}`,
    amount: 250,
    frequency: "monthly",
    day_of_month: Number(TODAY.slice(8)),
    next_due_date: "2026-04-16",
    is_active: true,
    updated_at: savedAt,
  };
  assert.deepEqual(
    (await rows("recurring_expenses")).map((row) => pick(when(row), Object.keys(recurring))),
    [recurring],
  );
});
