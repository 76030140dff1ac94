// Home's writes to `expenses`. Each runs once through the cache and, on success, makes the
// expense list stale so that every view showing it reads it again.
import type { QueryCache } from "../../backend/cache";
import { createClient } from "../../backend/client";
import { INVALIDATES } from "../../backend/queries";
import { failure, type BackendResult } from "../../backend/result";
import type { ExpenseFields } from "./expenseForm";

async function run(
  cache: QueryCache,
  send: () => PromiseLike<BackendResult<unknown>>,
): Promise<boolean> {
  try {
    const result = await cache.write(async () => send());
    if (result.error) return false;
  } catch {
    return false;
  }
  for (const key of INVALIDATES.expense) cache.invalidate(key);
  return true;
}

/** Adds an expense for the signed-in user; no user, no write. */
export function insertExpense(
  cache: QueryCache,
  fields: ExpenseFields,
): Promise<boolean> {
  return run(cache, async () => {
    const client = createClient();
    const { user, error } = await client.auth.getUser();
    if (!user) {
      const noUser = { code: "", message: "Not signed in", details: null, hint: null };
      return failure(error ?? noUser, 401);
    }
    return client.from("expenses").insert({ user_id: user.id, ...fields });
  });
}

export function updateExpense(
  cache: QueryCache,
  id: string,
  fields: ExpenseFields,
): Promise<boolean> {
  return run(cache, () =>
    createClient().from("expenses").update(fields).eq("id", id),
  );
}

/** Marks an expense deleted; the row stays in the table. */
export function deleteExpense(
  cache: QueryCache,
  id: string,
  now: Date,
): Promise<boolean> {
  return run(cache, () =>
    createClient()
      .from("expenses")
      .update({ deleted_at: now.toISOString() })
      .eq("id", id),
  );
}
