// @vitest-environment node
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  authorizeUrl,
  createAuth,
  isRefreshDueAtTick,
  nextRefreshDelay,
  type Session,
  type SessionEvent,
} from "./session";
import type { KeyValueStore } from "./storage";

describe("authorize address", () => {
  const BASE = "https://abcd.supabase.co";
  it.each([
    [
      "google",
      true,
      "provider=google&redirect_to=quibra%3A%2F%2Fauth%2Fcallback&code_challenge=CH&code_challenge_method=s256&access_type=offline&prompt=consent&skip_http_redirect=true",
    ],
    [
      "apple",
      true,
      "provider=apple&redirect_to=quibra%3A%2F%2Fauth%2Fcallback&code_challenge=CH&code_challenge_method=s256&skip_http_redirect=true",
    ],
    [
      "google",
      false,
      "provider=google&redirect_to=quibra%3A%2F%2Fauth%2Fcallback&code_challenge=CH&code_challenge_method=s256&access_type=offline&prompt=consent",
    ],
    [
      "apple",
      false,
      "provider=apple&redirect_to=quibra%3A%2F%2Fauth%2Fcallback&code_challenge=CH&code_challenge_method=s256",
    ],
  ] as const)("%s, inside the host: %s", (provider, isDesktop, query) => {
    expect(authorizeUrl(BASE, provider, "quibra://auth/callback", "CH", isDesktop)).toBe(
      `${BASE}/auth/v1/authorize?${query}`,
    );
  });
});

describe("refresh timing", () => {
  // Each row: how long every attempt takes, and the delays before the retries that follow.
  it.each([
    ["instant failures", 0, [200, 400, 800, 1600, 3200, 6400, 12800]],
    ["five-second failures", 5000, [200, 400, 800, 1600]],
    ["a first attempt that takes 30 s", 30_000, []],
  ])("%s", (_name, attemptMs, delays) => {
    const seen: number[] = [];
    let clock = attemptMs;
    for (let attempt = 0; ; attempt++) {
      const delay = nextRefreshDelay(attempt, 0, clock);
      if (delay === null) break;
      seen.push(delay);
      clock += delay + attemptMs;
    }
    expect(seen).toEqual(delays);
  });

  it.each([
    [150, false],
    [121, false],
    [120, false],
    [119.9, true],
    [90, true],
    [10, true],
    [-5, true],
  ])("the tick with %s s left refreshes: %s", (secondsLeft, isDue) => {
    const now = 1_700_000_000_000;
    expect(isRefreshDueAtTick(now / 1000 + secondsLeft, now)).toBe(isDue);
  });
});

// A scripted authentication service on loopback.
interface Seen {
  method: string;
  url: string;
  headers: IncomingMessage["headers"];
  body: unknown;
}
type Answer = [number, unknown];
let server: Server;
let base = "";
let seen: Seen[] = [];
let answer: (request: Seen) => Answer = () => [404, {}];

beforeAll(async () => {
  server = createServer((req, res) => {
    let text = "";
    req.on("data", (chunk: Buffer) => (text += chunk.toString()));
    req.on("end", () => {
      const request = {
        method: req.method ?? "",
        url: req.url ?? "",
        headers: req.headers,
        body: text ? JSON.parse(text) : null,
      };
      seen.push(request);
      const [status, body] = answer(request);
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

function memoryStore(): KeyValueStore & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
}

const KEY = "sb-127-auth-token";
const NOW = 1_700_000_000_000;
const user = { id: "u1", email: "a@example.com" };
const issued = (token: string) => ({
  access_token: token,
  refresh_token: `r-${token}`,
  token_type: "bearer",
  expires_in: 3600,
  user,
});

function setup(stored?: Partial<Session>) {
  const storage = memoryStore();
  if (stored) storage.setItem(KEY, JSON.stringify({ token_type: "bearer", expires_in: 3600, user, ...stored }));
  let clock = NOW;
  const sleeps: number[] = [];
  const events: SessionEvent[] = [];
  const auth = createAuth({
    baseUrl: base,
    publishableKey: "sb_publishable_test",
    storage,
    isDesktop: true,
    openAuthorizePage: () => {},
    now: () => clock,
    sleep: async (ms) => {
      sleeps.push(ms);
      clock += ms;
    },
  });
  auth.onChange((event) => events.push(event));
  return { auth, storage, sleeps, events };
}

const expiring = { access_token: "old", refresh_token: "r-old", expires_at: NOW / 1000 + 60 };
const valid = { access_token: "fresh", refresh_token: "r-fresh", expires_at: NOW / 1000 + 3600 };

beforeEach(() => {
  seen = [];
});

describe("refreshing the session", () => {
  it.each([
    [
      "503 forever keeps the session after 8 tries",
      () => [503, { message: "down" }] as Answer,
      8,
      [200, 400, 800, 1600, 3200, 6400, 12800],
      true,
      [],
    ],
    [
      "502, 504, then success stores the new session",
      (n: number) => (n < 2 ? [n ? 504 : 502, {}] : [200, issued("new")]) as Answer,
      3,
      [200, 400],
      true,
      ["TOKEN_REFRESHED"],
    ],
    [
      "400 is final and ends the session",
      () => [400, { error: "invalid_grant", error_description: "revoked" }] as Answer,
      1,
      [],
      false,
      ["SIGNED_OUT"],
    ],
    ["401 is final too", () => [401, { message: "no" }] as Answer, 1, [], false, ["SIGNED_OUT"]],
  ])("%s", async (_name, reply, attempts, delays, isKept, events) => {
    let count = 0;
    answer = () => reply(count++);
    const s = setup(expiring);
    const { session, error } = await s.auth.getSession();
    expect(seen).toHaveLength(attempts);
    expect(seen[0]).toMatchObject({
      method: "POST",
      url: "/auth/v1/token?grant_type=refresh_token",
      body: { refresh_token: "r-old" },
    });
    expect(s.sleeps).toEqual(delays);
    expect(s.events).toEqual(events);
    expect(s.storage.map.has(KEY)).toBe(isKept);
    if (events.includes("TOKEN_REFRESHED")) {
      expect(session?.access_token).toBe("new");
      // Issued without expires_at: now, to the second, plus expires_in.
      const stored = JSON.parse(s.storage.map.get(KEY)!) as Session;
      expect(stored.access_token).toBe("new");
      expect(stored.expires_at).toBe(Math.round((NOW + 600) / 1000) + 3600);
    } else {
      expect(session).toBeNull();
      expect(error).not.toBeNull();
    }
  });

  it("concurrent callers share one refresh", async () => {
    answer = (request) => [200, request.url === "/auth/v1/user" ? user : issued("new")];
    const s = setup(expiring);
    const results = await Promise.all([
      s.auth.getSession(),
      s.auth.getSession(),
      s.auth.getUser(),
      s.auth.getSession(),
    ]);
    expect(seen.filter((r) => r.url.startsWith("/auth/v1/token")).length).toBe(1);
    expect(results.map((r) => ("session" in r ? r.session?.access_token : r.user?.id))).toEqual([
      "new",
      "new",
      "u1",
      "new",
    ]);
  });

  it("a session with time left makes no request; a broken record is removed", async () => {
    const s = setup(valid);
    expect((await s.auth.getSession()).session?.access_token).toBe("fresh");
    expect(seen).toEqual([]);
    s.storage.map.set(KEY, JSON.stringify({ access_token: "x" }));
    expect((await s.auth.getSession()).session).toBeNull();
    expect(s.storage.map.has(KEY)).toBe(false);
  });
});

describe("signing out", () => {
  it.each([
    [204, true],
    [401, true],
    [403, true],
    [404, true],
    [500, false],
  ])("an answer of %s counts as success: %s", async (status, isSuccess) => {
    answer = () => [status, status === 204 ? "" : { message: "x" }];
    const s = setup(valid);
    s.storage.setItem(`${KEY}-code-verifier`, '"v"');
    const { error } = await s.auth.signOut();
    expect(seen).toEqual([
      expect.objectContaining({
        method: "POST",
        url: "/auth/v1/logout?scope=global",
        headers: expect.objectContaining({
          authorization: "Bearer fresh",
          apikey: "sb_publishable_test",
          "x-supabase-api-version": "2024-01-01",
        }),
      }),
    ]);
    expect(error === null).toBe(isSuccess);
    expect(s.storage.map.size).toBe(isSuccess ? 0 : 2);
    expect(s.events).toEqual(isSuccess ? ["SIGNED_OUT"] : []);
  });
});

describe("sign-in requests", () => {
  it("the e-mail link carries the challenge of the stored verifier; a refusal removes the verifier", async () => {
    answer = () => [200, {}];
    const s = setup();
    expect(await s.auth.signInWithMagicLink("a@example.com", "quibra://auth/callback")).toEqual({ error: null });
    const verifier = JSON.parse(s.storage.map.get(`${KEY}-code-verifier`)!) as string;
    expect(verifier).toMatch(/^[0-9a-f]{112}$/);
    expect(seen[0]).toMatchObject({
      method: "POST",
      url: "/auth/v1/otp?redirect_to=quibra%3A%2F%2Fauth%2Fcallback",
      headers: {
        authorization: "Bearer sb_publishable_test",
        apikey: "sb_publishable_test",
        "x-supabase-api-version": "2024-01-01",
      },
      body: {
        email: "a@example.com",
        data: {},
        create_user: true,
        gotrue_meta_security: {},
        code_challenge: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/),
        code_challenge_method: "s256",
      },
    });
    answer = () => [429, { message: "rate limited" }];
    expect((await s.auth.signInWithMagicLink("a@example.com", "quibra://auth/callback")).error?.message).toBe(
      "rate limited",
    );
    expect(s.storage.map.has(`${KEY}-code-verifier`)).toBe(false);
  });

  it.each([
    ["accepted", [200, issued("from-code")] as Answer, "from-code"],
    ["refused", [400, { error_code: "flow_state_not_found", msg: "invalid flow state" }] as Answer, null],
  ])("a code exchange that is %s removes the verifier", async (_name, reply, token) => {
    answer = () => reply;
    const s = setup();
    s.storage.setItem(`${KEY}-code-verifier`, JSON.stringify("v".repeat(112)));
    const { session } = await s.auth.exchangeCodeForSession("the-code");
    expect(seen[0]).toMatchObject({
      url: "/auth/v1/token?grant_type=pkce",
      body: { auth_code: "the-code", code_verifier: "v".repeat(112) },
    });
    expect(session?.access_token ?? null).toBe(token);
    expect(s.storage.map.has(`${KEY}-code-verifier`)).toBe(false);
    expect(s.events).toEqual(token ? ["SIGNED_IN"] : []);
  });

  it("a code exchange without a stored verifier fails without asking the service", async () => {
    const s = setup();
    const { session, error } = await s.auth.exchangeCodeForSession("the-code");
    expect({ session, isError: error !== null, requests: seen.length }).toEqual({
      session: null,
      isError: true,
      requests: 0,
    });
  });

  it("the current user request ends a session the service no longer knows", async () => {
    answer = () => [403, { code: 403, error_code: "session_not_found", msg: "Session not found" }];
    const s = setup(valid);
    expect((await s.auth.getUser()).user).toBeNull();
    expect(seen[0]).toMatchObject({ method: "GET", url: "/auth/v1/user", headers: { authorization: "Bearer fresh" } });
    expect(s.storage.map.has(KEY)).toBe(false);
    expect(s.events).toEqual(["SIGNED_OUT"]);
  });
});
