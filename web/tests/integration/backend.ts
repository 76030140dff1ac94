// Shared helpers of the tests that talk to the running local backend.
import { createBackendClient, type BackendClient } from "../../src/backend/client";
import type { KeyValueStore } from "../../src/backend/storage";
import { BUILD_SETTINGS } from "../../src/config";

export const BACKEND_URL = process.env.QUIBRA_BACKEND_URL ?? BUILD_SETTINGS.backendUrl;
export const PUBLISHABLE_KEY = BUILD_SETTINGS.publishableKey;
export const CALLBACK = "quibra://auth/callback";

export function memoryStore(): KeyValueStore & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
}

export function newClient(storage = memoryStore()) {
  const client = createBackendClient({
    baseUrl: BACKEND_URL,
    publishableKey: PUBLISHABLE_KEY,
    storage,
    isDesktop: true,
    openAuthorizePage: () => {},
  });
  return { client, storage };
}

export function uniqueEmail(tag: string): string {
  return `${tag}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}@example.com`;
}

interface Mail {
  to: string;
  link: string;
  token_hash: string;
  type: string;
}

/** The newest mail the local backend "sent" to this address. */
export async function latestMail(email: string): Promise<Mail> {
  for (let i = 0; i < 50; i++) {
    const mails = (await (await fetch(`${BACKEND_URL}/mailbox.json`)).json()) as Mail[];
    const mine = mails.filter((m) => m.to === email);
    if (mine.length > 0) return mine[mine.length - 1]!;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no mail for ${email}`);
}

/** Opens the mailed link as a browser would and returns where the service sends it. */
export async function followLink(link: string): Promise<URL> {
  const response = await fetch(link, { redirect: "manual" });
  const location = response.headers.get("location");
  if (!location) throw new Error(`the link answered ${response.status} without a redirect`);
  return new URL(location);
}

/** A client signed in through the e-mail link and its code. */
export async function signedIn(
  tag: string,
): Promise<{ client: BackendClient; storage: ReturnType<typeof memoryStore>; email: string }> {
  const { client, storage } = newClient();
  const email = uniqueEmail(tag);
  const { error } = await client.auth.signInWithMagicLink(email, CALLBACK);
  if (error) throw new Error(`link request failed: ${error.message}`);
  const callback = await followLink((await latestMail(email)).link);
  const code = callback.searchParams.get("code");
  if (!code) throw new Error(`no code in ${callback.href}`);
  const { session, error: exchangeError } = await client.auth.exchangeCodeForSession(code);
  if (!session) throw new Error(`exchange failed: ${exchangeError?.message}`);
  return { client, storage, email };
}
