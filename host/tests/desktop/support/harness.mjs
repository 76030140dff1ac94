// Starts what a desktop test needs (Xvfb when there is no display, WebKitWebDriver, a
// throw-away home) and drives the real host through a small WebDriver client.
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "../../../..");
export const hostBinary = path.resolve(
  repo,
  process.env.QUIBRA_HOST_BIN || "build/host/quibra-automation",
);

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function until(
  what,
  probe,
  { timeout = 15000, interval = 100 } = {},
) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

// Stops the processes this file started, newest first.
export class Processes {
  list = [];
  add(child) {
    this.list.push(child);
    return child;
  }
  async stopAll() {
    for (const child of this.list.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
      await once(child, "exit").catch(() => {});
      clearTimeout(timer);
    }
    this.list = [];
  }
}

export async function startXvfb(processes) {
  const child = processes.add(
    spawn(
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
      {
        stdio: ["ignore", "ignore", "ignore", "pipe"],
      },
    ),
  );
  let text = "";
  for await (const chunk of child.stdio[3]) {
    text += chunk;
    if (text.includes("\n")) break;
  }
  const display = text.trim();
  if (!/^\d+$/.test(display))
    throw new Error("Xvfb did not report its display");
  return `:${display}`;
}

// A temporary home with every XDG folder inside it, so the user's data is never touched.
export function makeHome() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "quibra-desktop-"));
  const dirs = {
    HOME: root,
    XDG_CONFIG_HOME: path.join(root, "config"),
    XDG_DATA_HOME: path.join(root, "data"),
    XDG_STATE_HOME: path.join(root, "state"),
    XDG_CACHE_HOME: path.join(root, "cache"),
    XDG_RUNTIME_DIR: path.join(root, "run"),
  };
  for (const dir of Object.values(dirs))
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  return {
    root,
    dirs,
    logFile: path.join(
      dirs.XDG_STATE_HOME,
      "com.quibra.desktop",
      "logs",
      "Quibra.log",
    ),
    dataDir: path.join(dirs.XDG_DATA_HOME, "com.quibra.desktop"),
    log() {
      return fs.existsSync(this.logFile)
        ? fs.readFileSync(this.logFile, "utf8")
        : "";
    },
    remove() {
      // WebKit's helper processes may still be writing their last files as they exit.
      fs.rmSync(root, {
        recursive: true,
        force: true,
        maxRetries: 10,
        retryDelay: 100,
      });
    },
  };
}

// A stand-in for the system browser: a desktop entry whose command appends each
// address it is given to a file, made the default for web, mail and phone links.
export function installRecordingBrowser(home) {
  const record = path.join(home.root, "opened.txt");
  const script = path.join(home.root, "record-open");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, {
    mode: 0o755,
  });
  const applications = path.join(home.dirs.XDG_DATA_HOME, "applications");
  fs.mkdirSync(applications, { recursive: true });
  const types = [
    "x-scheme-handler/http",
    "x-scheme-handler/https",
    "x-scheme-handler/mailto",
    "x-scheme-handler/tel",
  ];
  fs.writeFileSync(
    path.join(applications, "recording-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recording browser\nExec=${script} %u\nMimeType=${types.join(";")};\n`,
  );
  fs.writeFileSync(
    path.join(home.dirs.XDG_CONFIG_HOME, "mimeapps.list"),
    `[Default Applications]\n${types.map((t) => `${t}=recording-browser.desktop`).join("\n")}\n`,
  );
  return {
    opened() {
      return fs.existsSync(record)
        ? fs.readFileSync(record, "utf8").split("\n").filter(Boolean)
        : [];
    },
  };
}

export class Desktop {
  processes = new Processes();

  static async start() {
    const desktop = new Desktop();
    desktop.display =
      process.env.DISPLAY || (await startXvfb(desktop.processes));
    desktop.home = makeHome();
    desktop.env = {
      ...process.env,
      ...desktop.home.dirs,
      DISPLAY: desktop.display,
      NO_AT_BRIDGE: "1",
    };
    // No session bus: where one can be started (dbus-user-session), WebKit would otherwise ask
    // it for the microphone and wait.
    desktop.env.DBUS_SESSION_BUS_ADDRESS = "disabled:";
    delete desktop.env.WAYLAND_DISPLAY;
    await desktop.startDriver();
    return desktop;
  }

  // A WebKitWebDriver of its own (again, after a browser it drove went away).
  async startDriver() {
    this.port = await freePort();
    this.processes.add(
      spawn("WebKitWebDriver", [`--port=${this.port}`], {
        env: this.env,
        stdio: "ignore",
      }),
    );
    await until(
      "WebKitWebDriver",
      async () => (await fetch(`http://127.0.0.1:${this.port}/status`)).ok,
    );
  }

  // A WebDriver session whose browser is the host, started with these arguments.
  async session(args = []) {
    const session = new Session(`http://127.0.0.1:${this.port}`);
    await session.create({
      "webkitgtk:browserOptions": { binary: hostBinary, args },
    });
    return session;
  }

  // Runs the host directly (not under WebDriver) and resolves with its exit status.
  async runHost(args, { timeout = 15000 } = {}) {
    const child = this.processes.add(
      spawn(hostBinary, args, { env: this.env, stdio: "ignore" }),
    );
    const timer = setTimeout(() => child.kill("SIGKILL"), timeout);
    const [code, signal] = await once(child, "exit");
    clearTimeout(timer);
    return signal ? signal : code;
  }

  async stop() {
    await this.processes.stopAll();
    this.home.remove();
  }
}

export class Session {
  constructor(base) {
    this.base = base;
  }

  async request(method, route, body) {
    const response = await fetch(`${this.base}${route}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json().catch(() => ({}));
    if (!response.ok) {
      const error = new Error(
        `${method} ${route}: ${json.value?.error}: ${json.value?.message}`,
      );
      error.webdriver = json.value;
      throw error;
    }
    return json.value;
  }

  async create(capabilities) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: capabilities },
    });
    this.id = value.sessionId;
  }

  command(method, route, body) {
    return this.request(method, `/session/${this.id}${route}`, body);
  }

  url() {
    return this.command("GET", "/url");
  }
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  title() {
    return this.command("GET", "/title");
  }
  rect() {
    return this.command("GET", "/window/rect");
  }
  setRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }
  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  // The script's last argument is the callback that ends it.
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }
  // Calls a bridge command from the page: {ok, value} or {ok: false, error}.
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__QUIBRA_HOST__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
      cmd,
      args,
    );
  }
  waitForPage() {
    return until(
      "the page",
      async () =>
        (await this.execute("return document.readyState")) === "complete",
    );
  }
  async find(selector) {
    const value = await this.command("POST", "/element", {
      using: "css selector",
      value: selector,
    });
    return Object.values(value)[0];
  }
  click(element) {
    return this.command("POST", `/element/${element}/click`, {});
  }
  // Presses and lets go of each key in turn, as a keyboard does, to whatever has the focus.
  pressKeys(...keys) {
    const actions = keys.flatMap((value) => [
      { type: "keyDown", value },
      { type: "keyUp", value },
    ]);
    return this.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }
  async close() {
    if (!this.id) return;
    await this.request("DELETE", `/session/${this.id}`).catch(() => {});
    this.id = undefined;
  }
}

// Registers hooks that start a Desktop before the file's tests (and a session on the host's
// first page, unless `session` is false; `setup` runs in between) and stop it all after them.
// Tests read and replace `desktop` and `session` on the returned object.
export function useDesktop({ session = true, args = [], setup } = {}) {
  const context = {};
  before(async () => {
    context.desktop = await Desktop.start();
    if (setup) await setup(context.desktop);
    if (session) {
      context.session = await context.desktop.session(args);
      await context.session.waitForPage();
    }
  });
  after(async () => {
    await context.session?.close();
    await context.desktop?.stop();
  });
  return context;
}

// Pages load from the real site when it was built, otherwise from the test fixture.
export const signInTitle = "Quibra - Voice-First Expense Tracking";
