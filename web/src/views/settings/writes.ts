// The Settings view's writes. Each runs once through the cache and, on success, makes the
// entries it affects stale; failures are returned for the caller to ignore or keep its dialog open.
import type { QueryCache } from "../../backend/cache";
import { createClient } from "../../backend/client";
import { INVALIDATES } from "../../backend/queries";
import type { BackendResult } from "../../backend/result";
import type { Category, UserSettings, Wallet } from "../../backend/rows";
import { randomUuid } from "../../lib/uuid";
import type { SortOrderUpdate } from "./ordering";

export type ListKind = "categories" | "wallets";

function invalidate(cache: QueryCache, keys: readonly (readonly string[])[]): void {
  for (const key of keys) cache.invalidate(key);
}

const LIST_KEYS = { categories: INVALIDATES.category, wallets: INVALIDATES.wallet } as const;

async function run(
  cache: QueryCache,
  keys: readonly (readonly string[])[],
  send: () => PromiseLike<BackendResult<null>>,
): Promise<boolean> {
  const result = await cache.write(async () => send());
  if (result.error) return false;
  invalidate(cache, keys);
  return true;
}

export type SettingsFields = Partial<
  Pick<UserSettings, "spoken_language_variant_id" | "dictionary_words" | "enabled_currencies">
>;

export function updateSettings(cache: QueryCache, userId: string, fields: SettingsFields): Promise<boolean> {
  return run(cache, INVALIDATES.settings, () => createClient().from("settings").update(fields).eq("user_id", userId));
}

export type CategoryFields = Pick<Category, "name" | "icon" | "color_hex" | "description" | "is_enabled">;
export type WalletFields = Pick<Wallet, "name" | "icon" | "description" | "is_enabled" | "monthly_goal">;

export function insertRow(
  cache: QueryCache,
  kind: ListKind,
  userId: string,
  fields: CategoryFields | WalletFields,
  sortOrder: number,
): Promise<boolean> {
  const row = { id: randomUuid(), user_id: userId, ...fields, sort_order: sortOrder };
  return run(cache, LIST_KEYS[kind], () => createClient().from(kind).insert(row));
}

export function updateRow(
  cache: QueryCache,
  kind: ListKind,
  userId: string,
  id: string,
  fields: Partial<Category & Wallet>,
): Promise<boolean> {
  return run(cache, LIST_KEYS[kind], () => createClient().from(kind).update(fields).eq("id", id).eq("user_id", userId));
}

export function deleteRow(cache: QueryCache, kind: ListKind, userId: string, id: string): Promise<boolean> {
  return run(cache, LIST_KEYS[kind], () => createClient().from(kind).delete().eq("id", id).eq("user_id", userId));
}

/** Both halves of a move go out at once; each one that succeeds makes the list stale. */
export function sendMove(
  cache: QueryCache,
  kind: ListKind,
  userId: string,
  updates: readonly SortOrderUpdate[],
): Promise<boolean[]> {
  return Promise.all(updates.map((u) => updateRow(cache, kind, userId, u.id, { sort_order: u.sort_order })));
}
