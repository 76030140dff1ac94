// Inside the real host on WebKit's synthetic microphone: recordings of 5 s and 30 s, each from
// "Finish" to the review on screen, read from the panel's own performance marks:
//   encode   voice:finish → voice:recorded   our Ogg/Opus recorder finishing after the stop
//   prepare  voice:recorded → voice:sent     the panel turning to "processing", the session and
//                                            the request's body: the client's too, outside the goal
//   upload   voice:sent → voice:answered, less the server's own time: the way there and back
//   server   ai-process's own "ms in all" from the backend's log
//   render   voice:answered → the first paint after the panel turned to its review
// The backend answers queued transcripts, so "server" is the extraction without speech
// recognition, which depends on the model and not on the client.
import { readFileSync } from "node:fs";
import path from "node:path";

import * as account from "../../host/tests/desktop/support/account.mjs";
import { Desktop, until } from "../../host/tests/desktop/support/harness.mjs";
import { startBackend } from "../support/backend.mjs";

const ROUNDS = Number(process.env.QUIBRA_BENCH_ROUNDS || 5);
const LENGTHS = [5, 30];
const CLIENT_GOAL_MS = 150;

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];

/** The server's own time of each ai-process request so far, oldest first. */
const serverTimes = () =>
  [...readFileSync(path.join(backend.data, "logs/backend.log"), "utf8").matchAll(/\[ai\] request \S+.*?(\d+)ms in all/g)].map((m) => Number(m[1]));

let backend;
let desktop;
let session;
const figures = Object.fromEntries(LENGTHS.map((seconds) => [seconds, []]));
try {
  backend = startBackend("voice-bench", { QUIBRA_AI_QUEUE: "1", QUIBRA_AI_TODAY: "2026-03-16" });
  desktop = await Desktop.start();
  session = await desktop.session();
  await session.waitForPage();
  await account.signIn(desktop, session, account.uniqueEmail("bench-voice"));
  await until("the voice panel", () => account.hydrated(session, "[data-voice-panel] button"), { timeout: 60_000 });
  const stateOf = () =>
    session.execute(`return document.querySelector('[data-voice-panel]').getAttribute('data-state')`);

  for (let round = 0; round < ROUNDS; round++)
    for (const seconds of LENGTHS) {
      backend.backendctl("queue-transcript", "Coffee 12 dirhams");
      await session.execute("performance.clearMarks()");
      // The review counts as shown at the first paint after the panel turned to it.
      await session.execute(
        `const panel = document.querySelector('[data-voice-panel]');
         const watch = new MutationObserver(() => {
           if (panel.getAttribute('data-state') !== 'review') return;
           watch.disconnect();
           requestAnimationFrame(() => setTimeout(() => performance.mark('bench:review-painted'), 0));
         });
         watch.observe(panel, { attributes: true, attributeFilter: ['data-state'] });`,
      );
      await account.press(session, "Start recording", "[data-voice-panel]");
      await until("the recording", async () => (await stateOf()) === "recording");
      await account.finishAt(session, seconds);
      await until("the review", async () => (await stateOf()) === "review", { timeout: 60_000 });
      const marks = await until("the review painted", () =>
        session.execute(
          `const at = Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));
           return at['bench:review-painted'] ? at : null;`,
        ),
      );
      const server = serverTimes().at(-1);
      const way = marks["voice:answered"] - marks["voice:sent"];
      figures[seconds].push({
        total: marks["bench:review-painted"] - marks["voice:finish"],
        encode: marks["voice:recorded"] - marks["voice:finish"],
        prepare: marks["voice:sent"] - marks["voice:recorded"],
        upload: way - server,
        server,
        render: marks["bench:review-painted"] - marks["voice:answered"],
        client:
          marks["voice:recorded"] - marks["voice:finish"] + marks["bench:review-painted"] - marks["voice:answered"],
        "all client":
          marks["voice:sent"] - marks["voice:finish"] + marks["bench:review-painted"] - marks["voice:answered"],
      });
      await account.press(session, "Save (1)", "[data-voice-panel]");
      await account.press(session, "Done", "[data-voice-panel]");
      await until("the panel ready", async () => (await stateOf()) === "ready");
    }
} finally {
  await session?.close?.();
  await desktop?.stop();
  backend?.stop();
}

const PARTS = ["total", "encode", "prepare", "upload", "server", "render", "client", "all client"];
console.log(`voice panel in the host, "Finish" to review, ms: median (min–max) of ${ROUNDS} runs`);
console.log(`${"".padEnd(12)}${LENGTHS.map((s) => `${s} s recording`.padStart(24)).join("")}`);
for (const part of PARTS) {
  const cells = LENGTHS.map((seconds) => {
    const values = figures[seconds].map((run) => run[part]);
    const [low, high] = [Math.min(...values), Math.max(...values)];
    return `${median(values).toFixed(0)} (${low.toFixed(0)}–${high.toFixed(0)})`.padStart(24);
  });
  const name = part === "client" ? "client*" : part;
  console.log(`${name.padEnd(12)}${cells.join("")}`);
}
const client30 = median(figures[30].map((run) => run.client));
console.log("all client: encode + prepare + render");
console.log(
  `* encode + render; goal ≤ ${CLIENT_GOAL_MS} ms for 30 s of audio: ${client30.toFixed(0)} ms, ${
    client30 <= CLIENT_GOAL_MS ? "met" : "not met"
  }`,
);
