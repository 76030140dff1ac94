// One exclusive lock per session key, shared with other pages of the origin where the platform has
// Web Locks; a queue inside this page otherwise.

export const LOCK_WAIT_MS = 10_000;

export class LockTimeoutError extends Error {
  constructor(name: string) {
    super(`could not acquire ${name} within ${LOCK_WAIT_MS} ms`);
    this.name = "LockTimeoutError";
  }
}

const localTails = new Map<string, Promise<void>>();

function localLock<T>(name: string, waitMs: number, work: () => Promise<T>): Promise<T> {
  const previous = localTails.get(name) ?? Promise.resolve();
  let release!: () => void;
  const mine = new Promise<void>((resolve) => (release = resolve));
  const tail = previous.then(() => mine);
  localTails.set(name, tail);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<"timeout">((resolve) => (timer = setTimeout(() => resolve("timeout"), waitMs)));
  return Promise.race([previous.then(() => "acquired" as const), timedOut]).then(async (outcome) => {
    clearTimeout(timer);
    if (outcome === "timeout") {
      // Keep our place in the queue consistent: release as soon as our turn would come.
      void previous.then(release);
      throw new LockTimeoutError(name);
    }
    try {
      return await work();
    } finally {
      release();
      if (localTails.get(name) === tail) localTails.delete(name);
    }
  });
}

/** Runs `work` holding the exclusive lock `name`, waiting at most `waitMs` for it. */
export function withLock<T>(name: string, work: () => Promise<T>, waitMs = LOCK_WAIT_MS): Promise<T> {
  const locks = typeof navigator !== "undefined" ? navigator.locks : undefined;
  if (!locks) return localLock(name, waitMs, work);
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), waitMs);
  return locks
    .request(name, { mode: "exclusive", signal: abort.signal }, () => {
      clearTimeout(timer);
      return work();
    })
    .catch((error: unknown) => {
      clearTimeout(timer);
      if (error instanceof DOMException && error.name === "AbortError" && abort.signal.aborted)
        throw new LockTimeoutError(name);
      throw error;
    }) as Promise<T>;
}
