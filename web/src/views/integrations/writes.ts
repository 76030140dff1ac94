// The Integrations view's writes, through the shared write path.
import { INVALIDATES } from "../../backend/queries";
import { runWrite, type WriteTarget } from "../../backend/write";

async function currentUserId(target: WriteTarget): Promise<string | null> {
  const { user } = await target.client.auth.getUser();
  return user?.id ?? null;
}

/**
 * Stores the address (or none). An update that matches no row also answers success, so the
 * row is read back: a user without a settings row is told the save failed, not that it worked.
 */
export async function storeAddress(target: WriteTarget, url: string | null): Promise<boolean> {
  const userId = await currentUserId(target);
  if (!userId) return false;
  const written = await runWrite(target, INVALIDATES.webhook, (client) =>
    client.from("settings").update({ webhook_url: url }).eq("user_id", userId),
  );
  if (written.error) return false;
  const row = await target.client.from("settings").select("user_id").eq("user_id", userId).maybeSingle();
  return !row.error && row.data !== null;
}

/** Has the backend make a new signing secret (or the first one). */
export async function rotateSecret(target: WriteTarget): Promise<boolean> {
  const userId = await currentUserId(target);
  if (!userId) return false;
  const written = await runWrite(target, INVALIDATES.webhookSecret, (client) =>
    client.from("webhook_secrets").upsert([{ user_id: userId }], "user_id"),
  );
  return !written.error;
}
