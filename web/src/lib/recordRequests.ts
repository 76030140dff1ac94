// Requests to start recording that reach the desktop host from outside the page: the command
// `quibra --record` and the launcher's action. The host keeps each request until the page takes
// it, so one that arrives while the window opens is not lost; the page then keeps it until
// Home's voice panel is there to start the recording.
import { invoke, isDesktopHost, listen, type HostEvent } from "./bridge";

export const RECORD_EVENT = "record://requested";
/** A wish nobody met in this time is forgotten: the microphone never comes on long after the ask. */
export const WISH_LIFETIME_MS = 30_000;

/** Whether the host holds a request, taking it: each request is taken once. */
export async function takeRecordRequest(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    return (await invoke<unknown>("take_record_request")) === true;
  } catch {
    return false;
  }
}

/**
 * Calls `onRequest` for every request the host announces from now on; the returned function
 * ends the subscription, also when it was not in place yet. Outside the host nothing comes.
 */
export function onRecordRequest(onRequest: () => void): () => void {
  if (!isDesktopHost()) return () => {};
  let isActive = true;
  let stop: (() => Promise<void>) | undefined;
  void listen<unknown>(RECORD_EVENT, (event: HostEvent<unknown>) => {
    if (isActive && event.event === RECORD_EVENT) onRequest();
  }).then(
    (unlisten) => {
      if (isActive) stop = unlisten;
      else void unlisten().catch(() => {});
    },
    (error: unknown) => console.error("[record] cannot listen for record requests:", error),
  );
  return () => {
    isActive = false;
    void stop?.().catch(() => {});
  };
}

// The page's side: a taken request waiting for the voice panel.
let wishedAt: number | null = null;
const panels = new Set<() => void>();

/** Asks the voice panel to record, now if it is on screen, else once it shows. */
export function wishRecording(now = performance.now()): void {
  wishedAt = now;
  for (const notify of [...panels]) notify();
}

/** Whether a fresh wish waits, taking it. */
export function takeRecordingWish(now = performance.now()): boolean {
  const at = wishedAt;
  wishedAt = null;
  return at !== null && now - at <= WISH_LIFETIME_MS;
}

/** Calls `onWish` after each wish while subscribed. */
export function onRecordingWish(onWish: () => void): () => void {
  panels.add(onWish);
  return () => panels.delete(onWish);
}
