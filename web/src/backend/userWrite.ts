// Writes that carry the signed-in user: the authentication service is asked first, and without
// a user nothing is sent.
import type { BackendClient } from "./client";
import { errorRecord, failure, type BackendResult } from "./result";
import type { TableName } from "./rows";
import { runWrite, type WriteTarget } from "./write";

export async function runUserWrite<T>(
  target: WriteTarget,
  changed: readonly TableName[],
  request: (client: BackendClient, userId: string) => PromiseLike<BackendResult<T>>,
): Promise<BackendResult<T>> {
  const { user, error } = await target.client.auth.getUser();
  if (!user) return failure(error ?? errorRecord("Not authenticated"), 401);
  return runWrite(target, changed, (client) => request(client, user.id));
}
