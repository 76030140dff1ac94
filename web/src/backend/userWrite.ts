// Writes that carry the signed-in user: the authentication service is asked first, and without
// a user nothing is sent.
import type { QueryKey } from "./cache";
import type { BackendClient } from "./client";
import { errorRecord, failure, type BackendResult } from "./result";
import { runWrite, type WriteTarget } from "./write";

export async function runUserWrite<T>(
  target: WriteTarget,
  stale: readonly QueryKey[],
  request: (client: BackendClient, userId: string) => PromiseLike<BackendResult<T>>,
): Promise<BackendResult<T>> {
  const { user, error } = await target.client.auth.getUser();
  if (!user) return failure(error ?? errorRecord("Not authenticated"), 401);
  return runWrite(target, stale, (client) => request(client, user.id));
}
