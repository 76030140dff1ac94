// @vitest-environment node
import { createServer, type IncomingHttpHeaders } from "node:http";
import type { AddressInfo } from "node:net";
import { expect, it } from "vitest";
import { createBackendClient } from "./client";
import type { KeyValueStore } from "./storage";

it("the edge function gets the session's bearer, the key and a multipart form; without a session no call is made", async () => {
  const seen: { method?: string; url?: string; headers: IncomingHttpHeaders; body: string }[] = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c: Buffer) => (body += c.toString()));
    req.on("end", () => {
      seen.push({ method: req.method, url: req.url, headers: req.headers, body });
      res.writeHead(200, { "content-type": "application/json" });
      res.end('{"items":[]}');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  const map = new Map<string, string>();
  const storage: KeyValueStore = {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
  const client = createBackendClient({
    baseUrl,
    publishableKey: "sb_publishable_test",
    storage,
    isDesktop: true,
    openAuthorizePage: () => {},
  });

  const form = new FormData();
  form.append("provider", "groq_whisper");
  const withoutSession = await client.invokeFunction("ai-process", form);
  expect(withoutSession).toMatchObject({ data: null, status: 0, error: { message: "Not authenticated" } });
  expect(seen).toHaveLength(0);

  map.set(
    "sb-127-auth-token",
    JSON.stringify({
      access_token: "acc",
      refresh_token: "ref",
      expires_at: Date.now() / 1000 + 3600,
      user: { id: "u" },
    }),
  );
  const result = await client.invokeFunction<{ items: unknown[] }>("ai-process", form);
  expect(result).toEqual({ data: { items: [] }, error: null, status: 200 });
  expect(seen[0]).toMatchObject({
    method: "POST",
    url: "/functions/v1/ai-process",
    headers: { authorization: "Bearer acc", apikey: "sb_publishable_test" },
  });
  expect(seen[0]?.headers["content-type"]).toMatch(/^multipart\/form-data; boundary=/);
  expect(seen[0]?.body).toContain('name="provider"\r\n\r\ngroq_whisper');
  await new Promise<void>((resolve) => server.close(() => resolve()));
});
