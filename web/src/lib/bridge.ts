// The page side of the desktop host's command bridge. Outside the host none of this exists and
// every caller must check isDesktopHost() first.

export interface HostChannel<T = unknown> {
  id: number;
  onmessage: (message: T) => void;
}

interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  Channel: new <T>() => HostChannel<T>;
}

declare global {
  interface Window {
    __QUIBRA_DESKTOP__?: boolean;
    __QUIBRA_HOST__?: HostBridge;
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && window.__QUIBRA_HOST__ !== undefined;
}

function host(): HostBridge {
  const bridge = typeof window === "undefined" ? undefined : window.__QUIBRA_HOST__;
  if (!bridge) throw new Error("not running inside the desktop host");
  return bridge;
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return host().invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

export function createChannel<T>(onMessage: (message: T) => void): HostChannel<T> {
  const channel = new (host().Channel)<T>();
  channel.onmessage = onMessage;
  return channel;
}

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Subscribes to a host event; the returned function cancels the subscription. */
export async function listen<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => Promise<void>> {
  const callback = host().transformCallback((e) => handler(e as HostEvent<T>));
  const eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: callback });
  return async () => {
    await invoke("plugin:event|unlisten", { event, eventId });
  };
}
