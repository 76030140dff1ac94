// The session: sign-in starts, code exchange, storage, refresh, current user and sign-out.
import { fromBase64Url } from "./base64url";
import { withLock } from "./lock";
import { CODE_CHALLENGE_METHOD, codeChallenge, createCodeVerifier } from "./pkce";
import { errorFromFailure, errorRecord, send, type ErrorRecord, type HttpRequest } from "./result";
import { codeVerifierKey, sessionStorageKey, type KeyValueStore } from "./storage";

export interface User {
  id: string;
  email?: string;
  user_metadata?: { name?: string; full_name?: string; [field: string]: unknown };
  [field: string]: unknown;
}

export interface Session {
  access_token: string;
  refresh_token: string;
  token_type: string;
  expires_in: number;
  /** Seconds since 1970-01-01 UTC. */
  expires_at: number;
  user: User;
}

export type SessionEvent = "SIGNED_IN" | "TOKEN_REFRESHED" | "SIGNED_OUT";
export type SessionListener = (event: SessionEvent, session: Session | null) => void;

export interface SessionResult {
  session: Session | null;
  error: ErrorRecord | null;
}

export type Provider = "google" | "apple";

export interface AuthSettings {
  baseUrl: string;
  publishableKey: string;
  storage: KeyValueStore;
  isDesktop: boolean;
  /** Shows the provider's page: the system browser inside the host, this page elsewhere. */
  openAuthorizePage: (url: string) => void;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

const API_VERSION = "2024-01-01";
/** getSession refreshes first when the access token expires within this margin. */
export const EXPIRY_MARGIN_MS = 90_000;
export const TICK_MS = 30_000;
const TICK_THRESHOLD = 3;
const RETRY_FIRST_DELAY_MS = 200;
const RETRY_WINDOW_MS = 30_000;

/** Whether the refresh tick at `now` finds fewer than about 120 seconds left. */
export function isRefreshDueAtTick(expiresAt: number, now: number): boolean {
  return Math.floor((expiresAt * 1000 - now) / TICK_MS) <= TICK_THRESHOLD;
}

/** A refresh failure that may pass: no response, or a gateway that is down or slow. */
export function isRetryableStatus(status: number): boolean {
  return status === 0 || status === 502 || status === 503 || status === 504;
}

/** Delay before retry number `attempt` (0-based), or null once it would start 30 s after the first try. */
export function nextRefreshDelay(attempt: number, firstStart: number, now: number): number | null {
  const delay = RETRY_FIRST_DELAY_MS * 2 ** attempt;
  return now + delay - firstStart < RETRY_WINDOW_MS ? delay : null;
}

/** The provider's authorize address with its parameters in the order the service expects. */
export function authorizeUrl(
  baseUrl: string,
  provider: Provider,
  redirectTo: string,
  challenge: string,
  isDesktop: boolean,
): string {
  const params = [
    `provider=${provider}`,
    `redirect_to=${encodeURIComponent(redirectTo)}`,
    `code_challenge=${challenge}`,
    `code_challenge_method=${CODE_CHALLENGE_METHOD}`,
  ];
  if (provider === "google") params.push("access_type=offline", "prompt=consent");
  if (isDesktop) params.push("skip_http_redirect=true");
  return `${baseUrl}/auth/v1/authorize?${params.join("&")}`;
}

/** The `exp` claim of a JWT, or null when it cannot be read. */
export function tokenExpiry(accessToken: string): number | null {
  try {
    const payload = JSON.parse(fromBase64Url(accessToken.split(".")[1] ?? "")) as { exp?: unknown };
    return typeof payload.exp === "number" ? payload.exp : null;
  } catch {
    return null;
  }
}

function isSessionRecord(value: unknown): value is Session {
  if (!value || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.access_token === "string" && typeof v.refresh_token === "string" && typeof v.expires_at === "number";
}

export interface Auth {
  readonly storageKey: string;
  /** Loads the stored session as at start-up. */
  initialize(): Promise<void>;
  getSession(): Promise<SessionResult>;
  getUser(): Promise<{ user: User | null; error: ErrorRecord | null }>;
  signInWithGoogle(redirectTo: string): Promise<{ error: ErrorRecord | null }>;
  signInWithApple(redirectTo: string): Promise<{ error: ErrorRecord | null }>;
  signInWithMagicLink(email: string, redirectTo: string): Promise<{ error: ErrorRecord | null }>;
  exchangeCodeForSession(code: string): Promise<SessionResult>;
  verifyOtp(tokenHash: string, type: string): Promise<SessionResult>;
  setSession(accessToken: string, refreshToken: string): Promise<SessionResult>;
  signOut(): Promise<{ error: ErrorRecord | null }>;
  onChange(listener: SessionListener): () => void;
  /** The 30-second refresh tick while the page is visible; returns its stop function. */
  startAutoRefresh(): () => void;
}

export function createAuth(settings: AuthSettings): Auth {
  const { baseUrl, publishableKey, storage } = settings;
  const now = settings.now ?? (() => Date.now());
  const sleep = settings.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const storageKey = sessionStorageKey(baseUrl);
  const verifierKey = codeVerifierKey(baseUrl);
  const lockName = `lock:${storageKey}`;
  const listeners = new Set<SessionListener>();
  let refreshing: { token: string; result: Promise<SessionResult> } | null = null;

  const notify = (event: SessionEvent, session: Session | null) => {
    for (const listener of [...listeners]) listener(event, session);
  };

  function request<T>(method: HttpRequest["method"], path: string, body?: object, bearer?: string) {
    const headers: Record<string, string> = {
      apikey: publishableKey,
      Authorization: `Bearer ${bearer ?? publishableKey}`,
      "X-Supabase-Api-Version": API_VERSION,
    };
    if (body) headers["Content-Type"] = "application/json";
    const url = `${baseUrl}/auth/v1${path}`;
    return send<T>(body ? { method, url, headers, body: JSON.stringify(body) } : { method, url, headers });
  }

  function readStored(): Session | null {
    const text = storage.getItem(storageKey);
    if (text === null) return null;
    try {
      const value: unknown = JSON.parse(text);
      if (isSessionRecord(value)) return value;
    } catch {
      // falls through: whatever is there does not count
    }
    storage.removeItem(storageKey);
    return null;
  }

  function save(record: Session) {
    storage.setItem(storageKey, JSON.stringify(record));
  }

  function removeSession() {
    storage.removeItem(storageKey);
  }

  function takeIssued(data: unknown): Session | null {
    if (!data || typeof data !== "object") return null;
    const record = { ...(data as Session) };
    if (typeof record.expires_at !== "number" && typeof record.expires_in === "number") {
      record.expires_at = Math.round(now() / 1000) + record.expires_in;
    }
    return isSessionRecord(record) ? record : null;
  }

  async function runRefresh(refreshToken: string): Promise<SessionResult> {
    const firstStart = now();
    for (let attempt = 0; ; attempt++) {
      const result = await request<unknown>("POST", "/token?grant_type=refresh_token", { refresh_token: refreshToken });
      const session = result.error ? null : takeIssued(result.data);
      if (session) {
        save(session);
        notify("TOKEN_REFRESHED", session);
        return { session, error: null };
      }
      const error = result.error ?? errorRecord("the refresh answer holds no session");
      if (!isRetryableStatus(result.status)) {
        removeSession();
        notify("SIGNED_OUT", null);
        return { session: null, error };
      }
      const delay = nextRefreshDelay(attempt, firstStart, now());
      // Still passing: the stored session stays for the next tick or request.
      if (delay === null) return { session: null, error };
      await sleep(delay);
    }
  }

  /** One refresh at a time; callers that ask for the same one share its result. */
  function refresh(refreshToken: string): Promise<SessionResult> {
    if (refreshing?.token === refreshToken) return refreshing.result;
    const result = runRefresh(refreshToken).finally(() => {
      if (refreshing?.result === result) refreshing = null;
    });
    refreshing = { token: refreshToken, result };
    return result;
  }

  // Callers hold the lock.
  async function currentSession(): Promise<SessionResult> {
    const stored = readStored();
    if (!stored) return { session: null, error: null };
    if (stored.expires_at * 1000 - now() < EXPIRY_MARGIN_MS) return refresh(stored.refresh_token);
    return { session: stored, error: null };
  }

  async function locked<T>(work: () => Promise<T>, onTimeout: (error: ErrorRecord) => T): Promise<T> {
    try {
      return await withLock(lockName, work);
    } catch (error) {
      return onTimeout(errorFromFailure(error));
    }
  }

  const noSession = (error: ErrorRecord): SessionResult => ({ session: null, error });

  async function startCodeFlow(): Promise<{ challenge: string }> {
    const verifier = createCodeVerifier();
    storage.setItem(verifierKey, JSON.stringify(verifier));
    return { challenge: await codeChallenge(verifier) };
  }

  async function signInWithProvider(provider: Provider, redirectTo: string) {
    const { challenge } = await startCodeFlow();
    settings.openAuthorizePage(authorizeUrl(baseUrl, provider, redirectTo, challenge, settings.isDesktop));
    return { error: null };
  }

  function loadStored(): Promise<void> {
    return locked(
      async () => {
        const stored = readStored();
        if (!stored) return;
        if (stored.expires_at * 1000 - now() < EXPIRY_MARGIN_MS) await refresh(stored.refresh_token);
        else notify("SIGNED_IN", stored);
      },
      () => undefined,
    );
  }

  function signedIn(data: unknown, status: number): SessionResult {
    const session = takeIssued(data);
    if (!session) return noSession({ ...errorRecord("the answer holds no session"), code: String(status) });
    save(session);
    notify("SIGNED_IN", session);
    return { session, error: null };
  }

  return {
    storageKey,
    initialize: loadStored,

    async getSession() {
      // A refresh under way answers for everybody waiting on it.
      if (refreshing) return refreshing.result;
      return locked(currentSession, noSession);
    },

    getUser() {
      return locked(
        async () => {
          const { session, error } = await currentSession();
          if (!session) return { user: null, error };
          const result = await request<User>("GET", "/user", undefined, session.access_token);
          if (result.error?.code === "session_not_found") {
            removeSession();
            notify("SIGNED_OUT", null);
          }
          return { user: result.error ? null : result.data, error: result.error };
        },
        (error) => ({ user: null, error }),
      );
    },

    signInWithGoogle: (redirectTo) => signInWithProvider("google", redirectTo),
    signInWithApple: (redirectTo) => signInWithProvider("apple", redirectTo),

    async signInWithMagicLink(email, redirectTo) {
      const { challenge } = await startCodeFlow();
      const result = await request("POST", `/otp?redirect_to=${encodeURIComponent(redirectTo)}`, {
        email,
        data: {},
        create_user: true,
        gotrue_meta_security: {},
        code_challenge: challenge,
        code_challenge_method: CODE_CHALLENGE_METHOD,
      });
      if (result.error) storage.removeItem(verifierKey);
      return { error: result.error };
    },

    exchangeCodeForSession(code) {
      return locked(async () => {
        const stored = storage.getItem(verifierKey);
        storage.removeItem(verifierKey);
        let verifier: unknown = null;
        try {
          verifier = stored === null ? null : JSON.parse(stored);
        } catch {
          verifier = null;
        }
        if (typeof verifier !== "string" || verifier === "")
          return noSession(errorRecord("no code verifier is stored for this sign-in"));
        const result = await request("POST", "/token?grant_type=pkce", { auth_code: code, code_verifier: verifier });
        return result.error ? noSession(result.error) : signedIn(result.data, result.status);
      }, noSession);
    },

    verifyOtp(tokenHash, type) {
      return locked(async () => {
        const result = await request("POST", "/verify", { token_hash: tokenHash, type, gotrue_meta_security: {} });
        return result.error ? noSession(result.error) : signedIn(result.data, result.status);
      }, noSession);
    },

    setSession(accessToken, refreshToken) {
      return locked(async () => {
        const expiresAt = tokenExpiry(accessToken);
        const nowSeconds = Math.round(now() / 1000);
        if (expiresAt === null || expiresAt <= nowSeconds) {
          const refreshed = await refresh(refreshToken);
          if (refreshed.session) notify("SIGNED_IN", refreshed.session);
          return refreshed;
        }
        const result = await request<User>("GET", "/user", undefined, accessToken);
        if (result.error || !result.data) return noSession(result.error ?? errorRecord("no user"));
        const session: Session = {
          access_token: accessToken,
          refresh_token: refreshToken,
          token_type: "bearer",
          expires_in: expiresAt - nowSeconds,
          expires_at: expiresAt,
          user: result.data,
        };
        return signedIn(session, result.status);
      }, noSession);
    },

    signOut() {
      return locked(
        async () => {
          const { session } = await currentSession();
          if (session) {
            const result = await request("POST", "/logout?scope=global", undefined, session.access_token);
            const isGone = result.status === 401 || result.status === 403 || result.status === 404;
            if (result.error && !isGone) return { error: result.error };
          }
          removeSession();
          storage.removeItem(verifierKey);
          notify("SIGNED_OUT", null);
          return { error: null };
        },
        (error) => ({ error }),
      );
    },

    onChange(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    startAutoRefresh() {
      let timer: ReturnType<typeof setInterval> | undefined;
      const tick = () =>
        void locked(
          async () => {
            const stored = readStored();
            if (stored && isRefreshDueAtTick(stored.expires_at, now())) await refresh(stored.refresh_token);
          },
          () => undefined,
        );
      const start = () => {
        timer ??= setInterval(tick, TICK_MS);
      };
      const stop = () => {
        clearInterval(timer);
        timer = undefined;
      };
      const onVisibility = () => {
        if (document.visibilityState !== "visible") return stop();
        void loadStored();
        start();
      };
      document.addEventListener("visibilitychange", onVisibility);
      if (document.visibilityState === "visible") start();
      return () => {
        stop();
        document.removeEventListener("visibilitychange", onVisibility);
      };
    },
  };
}
