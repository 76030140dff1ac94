// @vitest-environment node
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { send, type BackendResult } from "./result";

// A real server on loopback answering each path with a fixed status and body.
const ANSWERS: Record<string, [number, string, string, Record<string, string>?]> = {
  "/rows": [200, "application/json", '[{"id":"a"}]'],
  "/empty": [204, "text/plain", ""],
  "/rest-error": [
    406,
    "application/json",
    '{"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains 0 rows","hint":null}',
  ],
  "/auth-error": [
    403,
    "application/json",
    '{"code":403,"error_code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"}',
  ],
  "/grant-error": [
    400,
    "application/json",
    '{"error":"invalid_grant","error_description":"Invalid Refresh Token: Refresh Token Not Found"}',
  ],
  "/not-json": [502, "text/html", "<html>Bad gateway</html>"],
  "/too-many": [429, "application/json", '{"code":"PT429","message":"slow down"}', { "retry-after": "42" }],
  "/too-many-until": [429, "application/json", "{}", { "retry-after": "Wed, 21 Oct 2026 07:28:00 GMT" }],
};

let server: Server;
let base = "";

beforeAll(async () => {
  server = createServer((req, res) => {
    const [status, type, body, headers = {}] = ANSWERS[req.url ?? ""] ?? [404, "text/plain", "nothing here"];
    res.writeHead(status, { "content-type": type, ...headers });
    res.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

const get = (path: string) => send({ method: "GET", url: base + path, headers: {} });

describe("request results", () => {
  it("a refusal to wait says for how many seconds, when the backend said so in seconds", async () => {
    const told = await get("/too-many");
    expect(told).toMatchObject({ status: 429, retryAfter: 42, error: { code: "PT429" } });
    const dated = await get("/too-many-until");
    expect(dated.status).toBe(429);
    expect(dated.retryAfter).toBeUndefined();
  });

  it.each<[string, BackendResult<unknown>]>([
    ["/rows", { data: [{ id: "a" }], error: null, status: 200 }],
    ["/empty", { data: null, error: null, status: 204 }],
    [
      "/rest-error",
      {
        data: null,
        status: 406,
        error: {
          code: "PGRST116",
          message: "JSON object requested, multiple (or no) rows returned",
          details: "The result contains 0 rows",
          hint: null,
        },
      },
    ],
    [
      "/auth-error",
      {
        data: null,
        status: 403,
        error: {
          code: "session_not_found",
          message: "Session from session_id claim in JWT does not exist",
          details: null,
          hint: null,
        },
      },
    ],
    [
      "/grant-error",
      {
        data: null,
        status: 400,
        error: {
          code: "invalid_grant",
          message: "Invalid Refresh Token: Refresh Token Not Found",
          details: null,
          hint: null,
        },
      },
    ],
    [
      "/not-json",
      { data: null, status: 502, error: { code: "", message: "<html>Bad gateway</html>", details: null, hint: null } },
    ],
  ])("%s", async (path, expected) => {
    expect(await get(path)).toEqual(expected);
  });

  it("a refused connection is status 0 with the failure's kind and description", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    const result = await send({ method: "GET", url: `http://127.0.0.1:${port}/rows`, headers: {} });
    expect(result).toEqual({
      data: null,
      status: 0,
      error: { code: "", message: "TypeError: fetch failed", details: null, hint: null },
    });
  });
});
