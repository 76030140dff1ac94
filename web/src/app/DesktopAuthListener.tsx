import { useEffect, useEffectEvent, useRef } from "react";
import { invoke, isDesktopHost, listen, type HostEvent } from "../lib/bridge";
import { readAuthCallback, type CallbackAction } from "./authCallback";
import { useRouter } from "../router/router";

async function complete(action: CallbackAction): Promise<string | null> {
  if (action.kind === "error") return action.message;
  // Loaded only inside the host, so public pages in a browser do not carry the client.
  const { createClient } = await import("../backend/client");
  const { auth } = createClient();
  const { error } =
    action.kind === "code"
      ? await auth.exchangeCodeForSession(action.code)
      : action.kind === "tokenHash"
        ? await auth.verifyOtp(action.tokenHash, action.type)
        : await auth.setSession(action.accessToken, action.refreshToken);
  return error ? error.message || error.code || "sign-in refused" : null;
}

// The host keeps the last callback for every page that asks, so a page loaded anew (a reload, an
// address typed) would sign in again with a spent code and leave the user's view. The handled
// addresses therefore outlive the page for as long as the window's session storage does.
const HANDLED_KEY = "quibra-handled-callbacks";

function readHandled(): Set<string> {
  try {
    const stored: unknown = JSON.parse(window.sessionStorage.getItem(HANDLED_KEY) ?? "[]");
    return new Set(Array.isArray(stored) ? stored.filter((item) => typeof item === "string") : []);
  } catch {
    return new Set();
  }
}

function keepHandled(handled: ReadonlySet<string>) {
  try {
    window.sessionStorage.setItem(HANDLED_KEY, JSON.stringify([...handled]));
  } catch {
    // Without storage the set lasts as long as the page, as before.
  }
}

/** Turns sign-in callbacks that the host receives into a session, then shows Home or sign-in. */
export function DesktopAuthListener() {
  const { navigate } = useRouter();
  const goTo = useEffectEvent((path: string) => navigate(path));
  const handled = useRef<Set<string> | null>(null);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let isMounted = true;
    let unlisten: (() => Promise<void>) | undefined;

    const handle = async (address: string) => {
      handled.current ??= readHandled();
      if (handled.current.has(address)) return;
      handled.current.add(address);
      keepHandled(handled.current);
      const action = readAuthCallback(address);
      if (!action) return;
      const failure = await complete(action);
      if (failure === null) {
        goTo("/account");
      } else {
        console.error("[desktop-auth] callback failed:", failure);
        goTo("/sign-in?error=auth_failed");
      }
    };

    void (async () => {
      let startup: string[] = [];
      try {
        startup = (await invoke<string[] | null>("get_startup_deeplink")) ?? [];
      } catch {
        // No start-up URLs to read; new ones still arrive through the event.
      }
      void startup.reduce((previous, address) => previous.then(() => handle(address)), Promise.resolve());
      try {
        const stop = await listen<string[]>("deep-link://new-url", (event: HostEvent<string[]>) => {
          const urls = Array.isArray(event.payload) ? event.payload : [];
          for (const address of urls) void handle(String(address));
        });
        if (isMounted) unlisten = stop;
        else void stop().catch(() => {});
      } catch (error) {
        console.error("[desktop-auth] cannot listen for callbacks:", error);
      }
    })();

    return () => {
      isMounted = false;
      void unlisten?.().catch(() => {});
    };
  }, []);

  return null;
}
