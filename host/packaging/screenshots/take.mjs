// Takes the software centre's screenshots from the app itself: the real host, signed in to the
// demo account of the local backend. Run with the backend up and seeded:
//   local-backend/backendctl start && local-backend/backendctl seed-demo
//   node host/packaging/screenshots/take.mjs
// It writes the files named in host/packaging/deb/screenshots.json next to this script.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { signIn } from "../../tests/desktop/support/account.mjs";
import { Desktop, sleep, until } from "../../tests/desktop/support/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const wanted = JSON.parse(fs.readFileSync(path.join(here, "../deb/screenshots.json"), "utf8")).map((s) => s.file);

const desktop = await Desktop.start();
const session = await desktop.session();
try {
  await session.waitForPage();
  await session.setRect({ width: 1280, height: 800 });
  const taken = new Set();
  const shoot = async (file) => {
    await sleep(1500); // charts settle and the compositor paints
    const png = Buffer.from(await session.command("GET", "/screenshot"), "base64");
    fs.writeFileSync(path.join(here, file), png);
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
  await open("app://main/en/account/dashboard");
  await shoot("stats.png");
  await open("app://main/ar/account");
  await shoot("home-ar.png");
  const missing = wanted.filter((f) => !taken.has(f));
  if (missing.length) throw new Error(`no step takes ${missing.join(", ")}`);
} finally {
  await session.close();
  await desktop.stop();
}
