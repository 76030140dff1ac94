import { describe, expect, it } from "vitest";
import { chunkEncoded, codeVerifierKey, cookieStorage, MAX_COOKIE_CHUNK, sessionStorageKey } from "./storage";

describe("storage keys", () => {
  it.each([
    ["https://abcdefghijklmnop.supabase.co", "sb-abcdefghijklmnop-auth-token"],
    ["http://127.0.0.1:54321", "sb-127-auth-token"],
    ["http://localhost:54321", "sb-localhost-auth-token"],
  ])("%s keeps the session under %s", (baseUrl, key) => {
    expect(sessionStorageKey(baseUrl)).toBe(key);
    expect(codeVerifierKey(baseUrl)).toBe(`${key}-code-verifier`);
  });
});

describe("cookie chunks", () => {
  const escaped = (n: number) => encodeURIComponent("é€😀 ".repeat(n));
  it.each([
    ["short plain value", "abc", 10],
    ["plain value at the limit", "a".repeat(MAX_COOKIE_CHUNK), MAX_COOKIE_CHUNK],
    ["escapes everywhere", escaped(400), MAX_COOKIE_CHUNK],
    ["escapes around every small cut", escaped(20), 7],
    ["mixed text", encodeURIComponent(`{"name":"Zoë","note":"${"x%y ".repeat(900)}"}`), MAX_COOKIE_CHUNK],
  ])("%s: pieces fit, never split an escape and join back", (_name, encoded, max) => {
    const pieces = chunkEncoded(encoded, max);
    expect(pieces.join("")).toBe(encoded);
    for (const piece of pieces) {
      expect(piece.length).toBeLessThanOrEqual(max);
      expect(piece).not.toMatch(/%.?$/);
    }
    if (encoded.length > max) expect(pieces.length).toBeGreaterThan(1);
  });
});

/** A cookie jar behaving like a browser's for the assignments the storage makes. */
function recordingDocument() {
  const jar = new Map<string, string>();
  const writes: string[] = [];
  const doc = {
    get cookie() {
      return [...jar].map(([k, v]) => `${k}=${v}`).join("; ");
    },
    set cookie(line: string) {
      writes.push(line);
      const [pair = ""] = line.split(";");
      const at = pair.indexOf("=");
      const name = pair.slice(0, at);
      if (/Max-Age=0(;|$)/.test(line)) jar.delete(name);
      else jar.set(name, pair.slice(at + 1));
    },
  };
  return { doc: doc as unknown as Document, jar, writes };
}

describe("cookie storage", () => {
  const KEY = "sb-127-auth-token";
  const session = (size: number) => JSON.stringify({ access_token: "t".repeat(size), user: { name: "Zoë 😀" } });

  it("stores a short value under the key as base64url with the cookie attributes", () => {
    const { doc, jar, writes } = recordingDocument();
    const store = cookieStorage(doc);
    store.setItem(KEY, '"verifier"');
    expect(writes).toEqual([`${KEY}=base64-InZlcmlmaWVyIg; Path=/; SameSite=Lax; Max-Age=34560000`]);
    expect(store.getItem(KEY)).toBe('"verifier"');
    expect([...jar.keys()]).toEqual([KEY]);
  });

  it("splits a long value into numbered cookies, reads it back and cleans up when it shrinks", () => {
    const { doc, jar } = recordingDocument();
    const store = cookieStorage(doc);
    const long = session(6000);
    store.setItem(KEY, long);
    const names = [...jar.keys()].sort();
    expect(names.length).toBeGreaterThan(1);
    expect(names).toEqual(names.map((_, i) => `${KEY}.${i}`));
    for (const value of jar.values()) expect(value.length).toBeLessThanOrEqual(MAX_COOKIE_CHUNK);
    expect(store.getItem(KEY)).toBe(long);

    store.setItem(KEY, session(10));
    expect([...jar.keys()]).toEqual([KEY]);
    expect(store.getItem(KEY)).toBe(session(10));

    store.setItem(KEY, long);
    expect(jar.has(KEY)).toBe(false);
    store.removeItem(KEY);
    expect(jar.size).toBe(0);
    expect(store.getItem(KEY)).toBeNull();
  });

  it("prefers the plain cookie and stops joining at the first missing piece", () => {
    const { doc, jar } = recordingDocument();
    const store = cookieStorage(doc);
    jar.set(`${KEY}.0`, "base64-eyJh");
    jar.set(`${KEY}.1`, "IjoxfQ");
    jar.set(`${KEY}.3`, "ignored");
    expect(store.getItem(KEY)).toBe('{"a":1}');
    jar.set(KEY, "base64-eyJiIjoyfQ");
    expect(store.getItem(KEY)).toBe('{"b":2}');
  });

  it("round-trips through the page's real cookie jar", () => {
    const store = cookieStorage(document);
    const long = session(5000);
    store.setItem(KEY, long);
    expect(document.cookie).toContain(`${KEY}.1=`);
    expect(store.getItem(KEY)).toBe(long);
    store.removeItem(KEY);
    expect(store.getItem(KEY)).toBeNull();
  });
});
