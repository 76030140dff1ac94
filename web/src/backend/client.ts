// The one backend client of the page, its settings and the helpers views share.
import { BUILD_SETTINGS } from "../config";
import { invoke, isDesktopHost } from "../lib/bridge";
import { errorRecord, failure, send, type BackendResult, type ErrorRecord } from "./result";
import { createAuth, type Auth, type SessionResult } from "./session";
import { cookieStorage, webStorage, type KeyValueStore } from "./storage";
import { tableAccess, type TableAccess } from "./table";
import type { TableName, Tables } from "./rows";

export { isDesktopHost };

const NOT_AUTHENTICATED = errorRecord("Not authenticated");

export interface BackendClient {
  from<K extends TableName>(table: K): TableAccess<Tables[K]>;
  auth: Auth;
  /** POSTs a multipart form to an edge function with the session's bearer; no session, no call. */
  invokeFunction<T>(name: string, form: FormData): Promise<BackendResult<T>>;
}

export interface ClientSettings {
  baseUrl: string;
  publishableKey: string;
  storage: KeyValueStore;
  isDesktop: boolean;
  openAuthorizePage: (url: string) => void;
}

export function createBackendClient(settings: ClientSettings): BackendClient {
  const auth = createAuth(settings);
  const bearer = async () => (await auth.getSession()).session?.access_token ?? null;
  const tableSettings = { baseUrl: settings.baseUrl, publishableKey: settings.publishableKey, bearer };
  return {
    from: (table) => tableAccess(table, tableSettings),
    auth,
    async invokeFunction(name, form) {
      const { session, error } = await auth.getSession();
      if (!session) return failure(error ?? NOT_AUTHENTICATED, 0);
      return send({
        method: "POST",
        url: `${settings.baseUrl}/functions/v1/${name}`,
        headers: { Authorization: `Bearer ${session.access_token}`, apikey: settings.publishableKey },
        body: form,
      });
    },
  };
}

/** Opens an address outside the app: the system browser inside the host, a new tab elsewhere. */
export function openExternal(url: string): void {
  if (isDesktopHost()) {
    invoke("plugin:shell|open", { path: url }).catch((error: unknown) => console.error("[shell] open failed:", error));
  } else {
    window.open(url, "_blank", "noopener,noreferrer");
  }
}

/** Where the authentication service sends the user back after a sign-in. */
export function getAuthCallbackUrl(): string {
  return isDesktopHost() ? "quibra://auth/callback" : `${window.location.origin}/auth/callback`;
}

// The browser variant takes a sign-in that came back in the page address.
async function takeSessionFromAddress(auth: Auth) {
  const url = new URL(window.location.href);
  const code = url.searchParams.get("code");
  if (!code) return;
  url.searchParams.delete("code");
  window.history.replaceState(window.history.state, "", url.pathname + url.search + url.hash);
  const { error } = await auth.exchangeCodeForSession(code);
  if (error) console.error("[auth] sign-in from the address failed:", error.message);
}

let shared: BackendClient | undefined;
let started: Promise<void> | undefined;

/** The page's backend client, made on first use. */
export function createClient(): BackendClient {
  if (shared) return shared;
  const isDesktop = isDesktopHost();
  const client = createBackendClient({
    baseUrl: BUILD_SETTINGS.backendUrl,
    publishableKey: BUILD_SETTINGS.publishableKey,
    storage: isDesktop ? webStorage() : cookieStorage(),
    isDesktop,
    openAuthorizePage: (url) => (isDesktop ? openExternal(url) : window.location.assign(url)),
  });
  shared = client;
  started = (isDesktop ? Promise.resolve() : takeSessionFromAddress(client.auth)).then(() => client.auth.initialize());
  client.auth.startAutoRefresh();
  return client;
}

/** The current session, refreshed first when it runs out within 90 seconds. */
export async function getSession(): Promise<SessionResult> {
  const client = createClient();
  await started;
  return client.auth.getSession();
}

export function signOut() {
  return createClient().auth.signOut();
}

/** The signed-in user as the service knows it now; views call it right before writes. */
export function getUser() {
  return createClient().auth.getUser();
}

/** The user id a write puts into user_id, or the failure "Not authenticated" when there is no user. */
export async function requireUserId(): Promise<{ userId: string; error: null } | { userId: null; error: ErrorRecord }> {
  const { user } = await getUser();
  if (user) return { userId: user.id, error: null };
  return { userId: null, error: NOT_AUTHENTICATED };
}
