// The Settings view's writes, each one line through the shared write path.
import { INVALIDATES } from "../../backend/queries";
import type { Category, UserSettings, Wallet } from "../../backend/rows";
import { runWrite, type WriteTarget } from "../../backend/write";
import { randomUuid } from "../../lib/uuid";
import type { SortOrderUpdate } from "./ordering";

export type ListKind = "categories" | "wallets";

const LIST_KEYS = { categories: INVALIDATES.category, wallets: INVALIDATES.wallet } as const;

export type SettingsFields = Partial<
  Pick<UserSettings, "spoken_language_variant_id" | "dictionary_words" | "enabled_currencies">
>;

export const updateSettings = (target: WriteTarget, userId: string, fields: SettingsFields) =>
  runWrite(target, INVALIDATES.settings, (client) => client.from("settings").update(fields).eq("user_id", userId));

export type CategoryFields = Pick<Category, "name" | "icon" | "color_hex" | "description" | "is_enabled">;
export type WalletFields = Pick<Wallet, "name" | "icon" | "description" | "is_enabled" | "monthly_goal">;

export const insertRow = (
  target: WriteTarget,
  kind: ListKind,
  userId: string,
  fields: CategoryFields | WalletFields,
  sortOrder: number,
) =>
  runWrite(target, LIST_KEYS[kind], (client) =>
    client.from(kind).insert({ id: randomUuid(), user_id: userId, ...fields, sort_order: sortOrder }),
  );

export const updateRow = (
  target: WriteTarget,
  kind: ListKind,
  userId: string,
  id: string,
  fields: Partial<Category & Wallet>,
) => runWrite(target, LIST_KEYS[kind], (client) => client.from(kind).update(fields).eq("id", id).eq("user_id", userId));

export const deleteRow = (target: WriteTarget, kind: ListKind, userId: string, id: string) =>
  runWrite(target, LIST_KEYS[kind], (client) => client.from(kind).delete().eq("id", id).eq("user_id", userId));

/** Both halves of a move go out at once; each one that succeeds makes the list stale. */
export const sendMove = (target: WriteTarget, kind: ListKind, userId: string, updates: readonly SortOrderUpdate[]) =>
  Promise.all(updates.map((u) => updateRow(target, kind, userId, u.id, { sort_order: u.sort_order })));
