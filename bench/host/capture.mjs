// From a key press to the recorder running, with the app open on Home and signed in, in the real
// host on WebKit's synthetic microphone, three ways side by side in each round:
//   command   `quibra --record` started (what a key bound in the desktop's settings, or the
//             launcher's action, runs) → the panel's recorder hears the microphone
//   key R     the keydown of R inside the window → the same
//   click     the click on the record button → the same (the way there was before)
// The end is the panel's own mark "voice:capturing"; the desktop's own way from the key to
// starting the command is not in the figure.
import { spawn } from "node:child_process";
import { once } from "node:events";

import * as account from "../../host/tests/desktop/support/account.mjs";
import { Desktop, hostBinary, until } from "../../host/tests/desktop/support/harness.mjs";
import { startBackend } from "../support/backend.mjs";

export const GOAL_MS = 300;
const WAYS = ["command", "key R", "click"];

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];

export async function measureCapture(rounds) {
  const figures = Object.fromEntries(WAYS.map((way) => [way, []]));
  let backend;
  let desktop;
  let session;
  try {
    backend = startBackend("capture-bench", { QUIBRA_AI_QUEUE: "1" });
    desktop = await Desktop.start();
    session = await desktop.session();
    await session.waitForPage();
    await account.signIn(desktop, session, account.uniqueEmail("bench-capture"));
    await until("the voice panel", () => account.hydrated(session, "[data-voice-panel] button"), { timeout: 60_000 });
    const stateOf = () => session.execute(`return document.querySelector('[data-voice-panel]').getAttribute('data-state')`);
    // The moment (epoch ms, as the page's clock has it) of the last R keydown or click, and of the recorder's start.
    await session.execute(
      `window.__pressedAt = null;
       const note = (event) => { window.__pressedAt = performance.timeOrigin + event.timeStamp; };
       addEventListener('keydown', (event) => { if (event.key === 'r') note(event); }, true);
       addEventListener('click', note, true);`,
    );
    const capturedAt = () =>
      until("the recorder", () =>
        session.execute(
          `const mark = performance.getEntriesByName('voice:capturing').at(-1);
           return mark ? performance.timeOrigin + mark.startTime : null;`,
        ),
      );

    for (let round = 0; round <= rounds; round++) {
      for (const way of WAYS) {
        await session.execute("performance.clearMarks('voice:capturing'); window.__pressedAt = null;");
        let pressedAt;
        if (way === "command") {
          pressedAt = performance.timeOrigin + performance.now();
          const child = spawn(hostBinary, ["--record"], { env: desktop.env, stdio: "ignore" });
          await once(child, "exit");
        } else {
          if (way === "key R") await session.pressKeys("r");
          else await session.click(await session.find('[data-voice-panel] button[aria-label="Start recording"]'));
          pressedAt = await until("the press", () => session.execute("return window.__pressedAt"));
        }
        const end = await capturedAt();
        // The first round warms the recorder's worklet and the page's code up, as a first use would.
        if (round > 0) figures[way].push(end - pressedAt);
        await session.pressKeys("\uE00C");
        await until("the panel ready", async () => (await stateOf()) === "ready");
      }
    }
  } finally {
    await session?.close?.();
    await desktop?.stop();
    backend?.stop();
  }

  console.log(`\nKey press to the recorder running, app open on Home, ms: median (min–max) of ${rounds} rounds`);
  for (const way of WAYS) {
    const values = figures[way];
    console.log(
      `${way.padEnd(10)} ${median(values).toFixed(0).padStart(6)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`,
    );
  }
  const command = median(figures.command);
  console.log(
    `command / goal ${GOAL_MS} ms: ${(command / GOAL_MS).toFixed(2)} ${command <= GOAL_MS ? "met" : "NOT met"}; ` +
      `key R / click: ${(median(figures["key R"]) / median(figures.click)).toFixed(2)}`,
  );
  return figures;
}
