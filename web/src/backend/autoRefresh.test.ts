import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, expect, it, vi } from "vitest";
import { createAuth } from "./session";
import type { KeyValueStore } from "./storage";

// A real token endpoint on loopback that counts refreshes.
let server: Server;
let base = "";
let refreshes = 0;

beforeAll(async () => {
  server = createServer((req, res) => {
    const headers = {
      "access-control-allow-origin": "*",
      "access-control-allow-headers": "*",
      "content-type": "application/json",
    };
    if (req.method === "OPTIONS") return void res.writeHead(204, headers).end();
    refreshes++;
    res.writeHead(200, headers);
    res.end(
      JSON.stringify({
        access_token: `a${refreshes}`,
        refresh_token: `r${refreshes}`,
        token_type: "bearer",
        expires_in: 3600,
        user: { id: "u" },
      }),
    );
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => {
  vi.useRealTimers();
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
});

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

it("the 30-second tick refreshes when under two minutes remain, and only while the page is visible", async () => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(1_700_000_000_000);
  refreshes = 0;
  const map = new Map<string, string>();
  const storage: KeyValueStore = {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
  const expiresAt = Math.floor(Date.now() / 1000) + 240;
  map.set(
    "sb-127-auth-token",
    JSON.stringify({ access_token: "a0", refresh_token: "r0", expires_at: expiresAt, user: { id: "u" } }),
  );
  const auth = createAuth({
    baseUrl: base,
    publishableKey: "k",
    storage,
    isDesktop: true,
    openAuthorizePage: () => {},
  });
  const stop = auth.startAutoRefresh();
  const tick = async () => {
    vi.advanceTimersByTime(30_000);
    await new Promise((resolve) => setTimeout(resolve, 100));
  };

  await tick(); // 210 s left
  await tick(); // 180 s
  await tick(); // 150 s
  expect(refreshes).toBe(0);
  setVisibility("hidden");
  await tick(); // 120 s, hidden
  await tick(); // 90 s, hidden
  expect(refreshes).toBe(0);
  setVisibility("visible"); // loads the session again: 90 s left is not yet within the 90-second margin
  await new Promise((resolve) => setTimeout(resolve, 100));
  expect(refreshes).toBe(0);
  await tick(); // 60 s left
  await vi.waitFor(() => expect(JSON.parse(map.get("sb-127-auth-token")!).access_token).toBe("a1"));
  expect(refreshes).toBe(1);
  await tick();
  expect(refreshes).toBe(1);
  stop();
});
