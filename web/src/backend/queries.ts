// The cache entries the signed-in views read, with their keys, freshness and the tables they read,
// and the tables each kind of write changes. Views import their entries from here and nowhere else.
import type { QueryDef, QueryKey, QueryResult } from "./cache";
import { createClient, type BackendClient } from "./client";
import type { BackendResult } from "./result";
import type {
  TableName,
  Category,
  Currency,
  Debt,
  ExchangeRate,
  Expense,
  RecurringExpense,
  SpokenLanguageVariant,
  UserSettings,
  Wallet,
  WebhookSecret,
} from "./rows";

const MINUTE = 60_000;

function entry<T>(
  key: QueryKey,
  minutes: number,
  tables: readonly TableName[],
  read: () => PromiseLike<QueryResult<T>>,
): QueryDef<T> {
  return { key, staleTime: minutes * MINUTE, tables, read: async () => read() };
}

/** The settings row is optional: "no row" (PGRST116) reads as none, not as a failure. */
export function noRowIsNone<T>(result: BackendResult<T>): QueryResult<T> {
  if (result.error?.code === "PGRST116") return { data: null, error: null };
  return { data: result.data, error: result.error };
}

/** Several reads at once; the entry fails when any of them fails. */
async function gather<T extends readonly PromiseLike<QueryResult<unknown>>[]>(
  reads: T,
): Promise<QueryResult<{ -readonly [I in keyof T]: Awaited<T[I]> extends QueryResult<infer D> ? D : never }>> {
  const results = await Promise.all(reads);
  const failed = results.find((r) => r.error);
  if (failed) return { data: null, error: failed.error };
  return { data: results.map((r) => r.data) as never, error: null };
}

export type EnabledCurrencies = Pick<UserSettings, "enabled_currencies">;
export type DashboardExpense = Pick<
  Expense,
  "id" | "amount" | "currency" | "item" | "category_id" | "wallet_id" | "merchant" | "note" | "date" | "amount_usd"
>;
export type DashboardCategory = Pick<Category, "id" | "name" | "color_hex" | "icon" | "is_enabled">;
export type DashboardWallet = Pick<Wallet, "id" | "name" | "color_hex" | "icon" | "monthly_goal" | "is_enabled">;
export type NamedRow = { id: string; name: string };

/** The entries, reading through the client that `db` gives at the time of each read. */
export function queriesFor(db: () => BackendClient) {
  const enabledCurrencies = () => db().from("settings").select<EnabledCurrencies>("enabled_currencies").maybeSingle();
  return {
    expenses: entry<Expense[]>(["expenses"], 2, ["expenses"], () =>
      db().from("expenses").select("*").is("deleted_at", null).order("date", { ascending: false }),
    ),
    /**
     * The expenses dated `since` or later, newest first: all that Home can show when `since` is
     * the first day of its earliest preset. Keyed by it, so a new month reads anew.
     */
    expensesSince: (since: string) =>
      entry<Expense[]>(["expenses", "since", since], 2, ["expenses"], () =>
        db().from("expenses").select("*").is("deleted_at", null).gte("date", since).order("date", { ascending: false }),
      ),
    enabledCategories: entry<Category[]>(["categories", "enabled"], 5, ["categories"], () =>
      db().from("categories").select("*").eq("is_enabled", true).order("sort_order"),
    ),
    allCategories: entry<Category[]>(["categories", "all"], 5, ["categories"], () =>
      db().from("categories").select("*").order("sort_order"),
    ),
    enabledWallets: entry<Wallet[]>(["wallets", "enabled"], 5, ["wallets"], () =>
      db().from("wallets").select("*").eq("is_enabled", true).order("sort_order"),
    ),
    allWallets: entry<Wallet[]>(["wallets", "all"], 5, ["wallets"], () =>
      db().from("wallets").select("*").order("sort_order"),
    ),
    settings: entry<UserSettings>(["settings"], 5, ["settings"], async () =>
      noRowIsNone(await db().from("settings").select("*").single()),
    ),
    exchangeRates: entry<ExchangeRate[]>(["exchange_rates"], 30, ["exchange_rates"], () =>
      db().from("exchange_rates").select("*"),
    ),
    currencies: entry<Currency[]>(["currencies"], 30, ["currencies"], () =>
      db().from("currencies").select("*").order("code"),
    ),
    dashboardData: entry(
      ["dashboard-data"],
      2,
      ["expenses", "categories", "wallets", "settings", "exchange_rates"],
      () =>
        gather([
          db()
            .from("expenses")
            .select<DashboardExpense>(
              "id, amount, currency, item, category_id, wallet_id, merchant, note, date, amount_usd",
            )
            .is("deleted_at", null)
            .order("date", { ascending: false }),
          db()
            .from("categories")
            .select<DashboardCategory>("id, name, color_hex, icon, is_enabled")
            .eq("is_enabled", true)
            .order("sort_order"),
          db()
            .from("wallets")
            .select<DashboardWallet>("id, name, color_hex, icon, monthly_goal, is_enabled")
            .eq("is_enabled", true)
            .order("sort_order"),
          enabledCurrencies(),
          db()
            .from("exchange_rates")
            .select<Pick<ExchangeRate, "currency_code" | "rate_to_usd">>("currency_code, rate_to_usd"),
        ] as const),
    ),
    debts: entry<Debt[]>(["debts"], 2, ["debts"], () =>
      db().from("debts").select("*").is("deleted_at", null).order("is_settled").order("due_date", { nullsLast: true }),
    ),
    enabledCurrencies: entry<EnabledCurrencies | null>(
      ["settings", "enabled-currencies"],
      5,
      ["settings"],
      enabledCurrencies,
    ),
    recurringPage: entry(["recurring-page"], 2, ["recurring_expenses", "categories", "wallets", "settings"], () =>
      gather([
        db()
          .from("recurring_expenses")
          .select<RecurringExpense>("*")
          .is("deleted_at", null)
          .order("is_active", { ascending: false })
          .order("next_due_date"),
        db().from("categories").select<NamedRow>("id, name").eq("is_enabled", true).order("sort_order"),
        db().from("wallets").select<NamedRow>("id, name").eq("is_enabled", true).order("sort_order"),
        enabledCurrencies(),
      ] as const),
    ),
    spokenLanguageVariants: entry<SpokenLanguageVariant[]>(
      ["spoken-language-variants"],
      10,
      ["spoken_language_variants"],
      () => db().from("spoken_language_variants").select("*").eq("is_active", true).order("sort_order"),
    ),
    webhookUrl: (userId: string) =>
      entry<Pick<UserSettings, "webhook_url">>(["webhook-url", userId], 2, ["settings"], async () =>
        noRowIsNone(
          await db()
            .from("settings")
            .select<Pick<UserSettings, "webhook_url">>("webhook_url")
            .eq("user_id", userId)
            .single(),
        ),
      ),
    webhookSecret: (userId: string) =>
      entry<Pick<WebhookSecret, "secret"> | null>(["webhook-secret", userId], 2, ["webhook_secrets"], () =>
        db()
          .from("webhook_secrets")
          .select<Pick<WebhookSecret, "secret">>("secret")
          .eq("user_id", userId)
          .maybeSingle(),
      ),
    isAdmin: (userId: string) =>
      entry<{ is_super_admin: boolean } | null>(["auth", "is-admin", userId], 5, ["user_profiles"], () =>
        db()
          .from("user_profiles")
          .select<{ is_super_admin: boolean }>("is_super_admin")
          .eq("user_id", userId)
          .maybeSingle(),
      ),
  };
}

export const QUERIES = queriesFor(createClient);

/**
 * The tables each kind of successful write changes: every entry reading one of them is stale
 * afterwards, the combined reads of Stats and Recurring included.
 */
export const INVALIDATES = {
  expense: ["expenses"],
  voiceSave: ["expenses", "debts", "recurring_expenses"],
  debt: ["debts"],
  recurring: ["recurring_expenses"],
  settings: ["settings"],
  category: ["categories"],
  wallet: ["wallets"],
  webhook: ["settings"],
  webhookSecret: ["webhook_secrets"],
} as const satisfies Record<string, readonly TableName[]>;
