import { describe, expect, it } from "vitest";
import type { Session } from "../../src/backend/session";
import { CALLBACK, followLink, latestMail, newClient, signedIn, uniqueEmail } from "./backend";

const KEY = "sb-127-auth-token";
const stored = (map: Map<string, string>) => JSON.parse(map.get(KEY) ?? "null") as Session | null;

describe("signing in by e-mail link", () => {
  it("the link's code becomes a session for that address and the verifier is gone", async () => {
    const { client, storage, email } = await signedIn("link");
    expect(storage.map.has(`${KEY}-code-verifier`)).toBe(false);
    const session = stored(storage.map)!;
    expect(session).toMatchObject({ token_type: "bearer", user: { email } });
    expect(session.expires_at).toBeGreaterThan(Date.now() / 1000 + 60);
    const { user } = await client.auth.getUser();
    expect(user).toMatchObject({ id: session.user.id, email });
  });

  it("the token hash of a link bound to this sign-in's verifier is refused alone and stays unspent", async () => {
    const { client, storage } = newClient();
    const email = uniqueEmail("hash");
    await client.auth.signInWithMagicLink(email, CALLBACK);
    const mail = await latestMail(email);
    const elsewhere = newClient();
    const { session, error } = await elsewhere.client.auth.verifyOtp(mail.token_hash, mail.type);
    expect(session).toBeNull();
    expect(error).not.toBeNull();
    expect(stored(elsewhere.storage.map)).toBeNull();

    const code = (await followLink(mail.link)).searchParams.get("code")!;
    expect((await client.auth.exchangeCodeForSession(code)).session?.user.email).toBe(email);
    expect(stored(storage.map)?.user.email).toBe(email);
  });

  it("a code exchanged where no verifier of its sign-in is stored fails, and a code works only once", async () => {
    const { client, storage } = newClient();
    const email = uniqueEmail("elsewhere");
    await client.auth.signInWithMagicLink(email, CALLBACK);
    const verifier = storage.getItem(`${KEY}-code-verifier`)!;
    const code = (await followLink((await latestMail(email)).link)).searchParams.get("code")!;

    const other = newClient();
    expect((await other.client.auth.exchangeCodeForSession(code)).session).toBeNull();

    expect((await client.auth.exchangeCodeForSession(code)).session?.user.email).toBe(email);
    storage.setItem(`${KEY}-code-verifier`, verifier);
    expect((await client.auth.exchangeCodeForSession(code)).session).toBeNull();
  });

  it("a second link request replaces the verifier: the first link's code no longer completes", async () => {
    const { client, storage } = newClient();
    const email = uniqueEmail("twice");
    await client.auth.signInWithMagicLink(email, CALLBACK);
    const first = (await latestMail(email)).link;
    await client.auth.signInWithMagicLink(email, CALLBACK);
    const second = (await latestMail(email)).link;
    expect(second).not.toBe(first);
    const latestVerifier = storage.getItem(`${KEY}-code-verifier`)!;
    const firstCode = (await followLink(first)).searchParams.get("code");
    expect(firstCode).not.toBeNull();
    expect((await client.auth.exchangeCodeForSession(firstCode!)).session).toBeNull();
    storage.setItem(`${KEY}-code-verifier`, latestVerifier);
    const secondCode = (await followLink(second)).searchParams.get("code")!;
    expect((await client.auth.exchangeCodeForSession(secondCode)).session?.user.email).toBe(email);
  });
});

describe("keeping the session", () => {
  it("an expired access token is refreshed once; the old refresh token is then spent", async () => {
    const { client, storage } = await signedIn("refresh");
    const before = stored(storage.map)!;
    storage.setItem(KEY, JSON.stringify({ ...before, expires_at: Math.floor(Date.now() / 1000) - 10 }));
    const results = await Promise.all([client.auth.getSession(), client.auth.getSession(), client.auth.getSession()]);
    const tokens = new Set(results.map((r) => r.session?.access_token));
    expect(tokens.size).toBe(1);
    const after = stored(storage.map)!;
    expect(after.refresh_token).not.toBe(before.refresh_token);
    expect(after.expires_at).toBeGreaterThan(Date.now() / 1000 + 60);
    expect((await client.auth.getUser()).user?.id).toBe(before.user.id);
  });

  it("a revoked refresh token ends the session", async () => {
    const { client, storage } = await signedIn("revoked");
    const session = stored(storage.map)!;
    // Another device signs out everywhere; this one only holds a token that has run out.
    const other = newClient();
    other.storage.setItem(KEY, JSON.stringify(session));
    expect((await other.client.auth.signOut()).error).toBeNull();
    storage.setItem(KEY, JSON.stringify({ ...session, expires_at: Math.floor(Date.now() / 1000) - 10 }));
    const { session: after, error } = await client.auth.getSession();
    expect(after).toBeNull();
    expect(error?.code).not.toBe("");
    expect(storage.map.has(KEY)).toBe(false);
  });

  it("signing out ends the user's sessions on every device", async () => {
    const { client, storage, email } = await signedIn("global");
    const second = newClient();
    await second.client.auth.signInWithMagicLink(email, CALLBACK);
    const code = (await followLink((await latestMail(email)).link)).searchParams.get("code")!;
    expect((await second.client.auth.exchangeCodeForSession(code)).error).toBeNull();

    expect((await client.auth.signOut()).error).toBeNull();
    expect(storage.map.size).toBe(0);
    // The other device's access token names a session that no longer exists.
    expect((await second.client.auth.getUser()).user).toBeNull();
    expect(second.storage.map.has(KEY)).toBe(false);
  });

  it("setting a session from two tokens fetches the user and stores the record", async () => {
    const { storage } = await signedIn("tokens");
    const source = stored(storage.map)!;
    const target = newClient();
    const { session, error } = await target.client.auth.setSession(source.access_token, source.refresh_token);
    expect(error).toBeNull();
    expect(session).toMatchObject({
      access_token: source.access_token,
      expires_at: source.expires_at,
      user: { id: source.user.id },
    });
    expect(stored(target.storage.map)?.refresh_token).toBe(source.refresh_token);
  });
});
