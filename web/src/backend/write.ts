// The one path of every write a view makes: through the cache, then the entries it made stale.
import type { QueryCache } from "./cache";
import type { BackendClient } from "./client";
import type { BackendResult } from "./result";
import type { TableName } from "./rows";

/** What a write goes through: the backend client and the cache whose entries it makes stale. */
export interface WriteTarget {
  client: BackendClient;
  cache: QueryCache;
}

/**
 * Sends one write through the cache (once, after waiting for a connection, never retried) and,
 * when it succeeds, makes every entry that reads one of the `changed` tables read again, wherever
 * it is shown. Failures come back as values for the caller to show or ignore.
 */
export async function runWrite<T>(
  target: WriteTarget,
  changed: readonly TableName[],
  request: (client: BackendClient) => PromiseLike<BackendResult<T>>,
): Promise<BackendResult<T>> {
  const result = await target.cache.write(async () => request(target.client));
  if (!result.error) target.cache.markStale(changed);
  return result;
}
