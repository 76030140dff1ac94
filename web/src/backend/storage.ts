// Where the session and the code verifier are kept: web storage inside the desktop host (cookies
// are inert on its custom scheme), cookies in an ordinary browser.

import { fromBase64Url, toBase64Url } from "./base64url";

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** "sb-" + first label of the backend's host name + "-auth-token". */
export function sessionStorageKey(baseUrl: string): string {
  const label = new URL(baseUrl).hostname.split(".")[0];
  return `sb-${label}-auth-token`;
}

export function codeVerifierKey(baseUrl: string): string {
  return `${sessionStorageKey(baseUrl)}-code-verifier`;
}

export function webStorage(): KeyValueStore {
  return {
    getItem: (key) => window.localStorage.getItem(key),
    setItem: (key, value) => window.localStorage.setItem(key, value),
    removeItem: (key) => window.localStorage.removeItem(key),
  };
}

export const MAX_COOKIE_CHUNK = 3180;
const COOKIE_ATTRIBUTES = "Path=/; SameSite=Lax";
const COOKIE_MAX_AGE = 34_560_000;
const BASE64_PREFIX = "base64-";

/** Splits a URI-encoded value into pieces of at most `max` characters, never inside a %XX escape. */
export function chunkEncoded(encoded: string, max = MAX_COOKIE_CHUNK): string[] {
  if (encoded.length <= max) return [encoded];
  const pieces: string[] = [];
  let rest = encoded;
  while (rest.length > max) {
    let cut = max;
    // An escape is three characters; back off when the cut would land inside one.
    const escapeStart = rest.lastIndexOf("%", cut - 1);
    if (escapeStart >= 0 && escapeStart > cut - 3) cut = escapeStart;
    pieces.push(rest.slice(0, cut));
    rest = rest.slice(cut);
  }
  pieces.push(rest);
  return pieces;
}

function readCookies(doc: Document): Map<string, string> {
  const jar = new Map<string, string>();
  for (const part of doc.cookie.split(";")) {
    const at = part.indexOf("=");
    if (at < 0) continue;
    const name = part.slice(0, at).trim();
    const value = part.slice(at + 1).trim();
    // An emptied cookie counts as removed.
    if (value !== "" && !jar.has(name)) jar.set(name, value);
  }
  return jar;
}

/** Cookie storage of the browser variant: "base64-" + base64url(JSON), chunked when long. */
export function cookieStorage(doc: Document = document): KeyValueStore {
  const write = (name: string, value: string, maxAge: number) => {
    doc.cookie = `${name}=${value}; ${COOKIE_ATTRIBUTES}; Max-Age=${maxAge}`;
  };
  const removeAll = (key: string, jar: Map<string, string>, keepPlain: boolean, keepChunks: number) => {
    if (!keepPlain && jar.has(key)) write(key, "", 0);
    for (let i = keepChunks; jar.has(`${key}.${i}`); i++) write(`${key}.${i}`, "", 0);
  };
  return {
    getItem(key) {
      const jar = readCookies(doc);
      let encoded = jar.get(key);
      if (encoded === undefined) {
        const pieces: string[] = [];
        for (let i = 0; jar.has(`${key}.${i}`); i++) pieces.push(jar.get(`${key}.${i}`)!);
        if (pieces.length === 0) return null;
        encoded = pieces.join("");
      }
      try {
        const value = decodeURIComponent(encoded);
        return value.startsWith(BASE64_PREFIX) ? fromBase64Url(value.slice(BASE64_PREFIX.length)) : value;
      } catch {
        return null;
      }
    },
    setItem(key, value) {
      const jar = readCookies(doc);
      const pieces = chunkEncoded(encodeURIComponent(BASE64_PREFIX + toBase64Url(value)));
      if (pieces.length === 1) {
        write(key, pieces[0]!, COOKIE_MAX_AGE);
        removeAll(key, jar, true, 0);
        return;
      }
      pieces.forEach((piece, i) => write(`${key}.${i}`, piece, COOKIE_MAX_AGE));
      removeAll(key, jar, false, pieces.length);
    },
    removeItem(key) {
      removeAll(key, readCookies(doc), false, 0);
    },
  };
}
