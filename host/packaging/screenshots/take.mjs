// Takes the software centre's screenshots from the app itself: the real host, signed in to the
// demo account of the local backend. Run with the backend up and seeded:
//   local-backend/backendctl start && local-backend/backendctl seed-demo
//   node host/packaging/screenshots/take.mjs
// It writes the files named in host/packaging/deb/screenshots.json next to this script.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { signIn } from "../../tests/desktop/support/account.mjs";
import { Desktop, sleep, until } from "../../tests/desktop/support/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const wanted = JSON.parse(
  fs.readFileSync(path.join(here, "../deb/screenshots.json"), "utf8"),
).map((s) => s.file);

const desktop = await Desktop.start();
const session = await desktop.session();
try {
  await session.waitForPage();
  console.log("screenshots: the host is up");
  await session.setRect({ width: 1280, height: 800 });
  console.log("screenshots: window sized");
  const taken = new Set();
  // The window as the compositor shows it, taken from the X server.
  const shoot = async (file) => {
    await sleep(2000); // charts settle and the compositor paints
    const env = { ...process.env, DISPLAY: desktop.display };
    const tree = execFileSync("xwininfo", ["-root", "-tree"], {
      env,
      encoding: "utf8",
    });
    const id = /^\s*(0x[0-9a-f]+) "Quibra/m.exec(tree)?.[1];
    if (!id) throw new Error("no Quibra window to take");
    execFileSync("import", ["-window", id, path.join(here, file)], { env });
    taken.add(file);
    console.log(`screenshots: ${file}`);
  };
  const open = async (url) => {
    await session.navigate(url);
    await until(url, async () => (await session.url()) === url);
    await session.waitForPage();
  };

  await shoot("sign-in.png");
  await signIn(desktop, session, "demo@example.com");
  await shoot("home.png");
  // Through the side bar, as a user goes there.
  await session.execute(
    `document.querySelector('a[href$="/account/dashboard"]').click();`,
  );
  await until(
    "Stats",
    async () => (await session.url()) === "app://main/en/account/dashboard",
  );
  await until("the Stats heading", () =>
    session.execute(
      "return [...document.querySelectorAll('h1, h2')].some((h) => h.textContent.trim() === 'Stats')",
    ),
  );
  await sleep(3000); // its figures and charts arrive
  await shoot("stats.png");
  await open("app://main/ar/account");
  await shoot("home-ar.png");
  const missing = wanted.filter((f) => !taken.has(f));
  if (missing.length) throw new Error(`no step takes ${missing.join(", ")}`);
} finally {
  await session.close();
  await desktop.stop();
}
