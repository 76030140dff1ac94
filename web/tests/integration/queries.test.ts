import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import { noRowIsNone, queriesFor } from "../../src/backend/queries";
import type { QueryDef } from "../../src/backend/cache";
import { BACKEND_URL, signedIn } from "./backend";

// Every cache entry of the views, read as a signed-in user from the real backend. The requests
// pass through a recorder so that their exact addresses can be compared.
let client: BackendClient;
let userId = "";
const sent: string[] = [];
const realFetch = globalThis.fetch;

beforeAll(async () => {
  ({ client } = await signedIn("entries"));
  userId = (await client.auth.getUser()).user!.id;
  globalThis.fetch = (input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    if (url.startsWith(`${BACKEND_URL}/rest/v1/`)) sent.push(url.slice(`${BACKEND_URL}/rest/v1/`.length));
    return realFetch(input, init);
  };
});
afterAll(() => {
  globalThis.fetch = realFetch;
});

const MIN = 60_000;
const q = () => queriesFor(() => client);

describe("cache entries", () => {
  it.each<[string, () => QueryDef<unknown>, unknown[], number, string[]]>([
    ["expenses", () => q().expenses, ["expenses"], 2, ["expenses?select=*&deleted_at=is.null&order=date.desc"]],
    [
      "expenses from a day on",
      () => q().expensesSince("2026-02-01"),
      ["expenses", "since", "2026-02-01"],
      2,
      ["expenses?select=*&deleted_at=is.null&date=gte.2026-02-01&order=date.desc"],
    ],
    [
      "enabled categories",
      () => q().enabledCategories,
      ["categories", "enabled"],
      5,
      ["categories?select=*&is_enabled=eq.true&order=sort_order.asc"],
    ],
    ["all categories", () => q().allCategories, ["categories", "all"], 5, ["categories?select=*&order=sort_order.asc"]],
    [
      "enabled wallets",
      () => q().enabledWallets,
      ["wallets", "enabled"],
      5,
      ["wallets?select=*&is_enabled=eq.true&order=sort_order.asc"],
    ],
    ["all wallets", () => q().allWallets, ["wallets", "all"], 5, ["wallets?select=*&order=sort_order.asc"]],
    ["settings", () => q().settings, ["settings"], 5, ["settings?select=*"]],
    ["exchange rates", () => q().exchangeRates, ["exchange_rates"], 30, ["exchange_rates?select=*"]],
    ["currencies", () => q().currencies, ["currencies"], 30, ["currencies?select=*&order=code.asc"]],
    [
      "dashboard data",
      () => q().dashboardData,
      ["dashboard-data"],
      2,
      [
        "expenses?select=id,amount,currency,item,category_id,wallet_id,merchant,note,date,amount_usd&deleted_at=is.null&order=date.desc",
        "categories?select=id,name,color_hex,icon,is_enabled&is_enabled=eq.true&order=sort_order.asc",
        "wallets?select=id,name,color_hex,icon,monthly_goal,is_enabled&is_enabled=eq.true&order=sort_order.asc",
        "settings?select=enabled_currencies",
        "exchange_rates?select=currency_code,rate_to_usd",
      ],
    ],
    [
      "debts",
      () => q().debts,
      ["debts"],
      2,
      ["debts?select=*&deleted_at=is.null&order=is_settled.asc,due_date.asc.nullslast"],
    ],
    [
      "enabled currencies",
      () => q().enabledCurrencies,
      ["settings", "enabled-currencies"],
      5,
      ["settings?select=enabled_currencies"],
    ],
    [
      "recurring page",
      () => q().recurringPage,
      ["recurring-page"],
      2,
      [
        "recurring_expenses?select=*&deleted_at=is.null&order=is_active.desc,next_due_date.asc",
        "categories?select=id,name&is_enabled=eq.true&order=sort_order.asc",
        "wallets?select=id,name&is_enabled=eq.true&order=sort_order.asc",
        "settings?select=enabled_currencies",
      ],
    ],
    [
      "spoken language variants",
      () => q().spokenLanguageVariants,
      ["spoken-language-variants"],
      10,
      ["spoken_language_variants?select=*&is_active=eq.true&order=sort_order.asc"],
    ],
    [
      "webhook address",
      () => q().webhookUrl(userId),
      ["webhook-url", "USER"],
      2,
      ["settings?select=webhook_url&user_id=eq.USER"],
    ],
    [
      "administrator flag",
      () => q().isAdmin(userId),
      ["auth", "is-admin", "USER"],
      5,
      ["user_profiles?select=is_super_admin&user_id=eq.USER"],
    ],
  ])("%s", async (_name, def, key, minutes, requests) => {
    const entry = def();
    const withUser = (text: string) => text.replace("USER", userId);
    expect(entry.key).toEqual(key.map((k) => withUser(String(k))));
    expect(entry.staleTime).toBe(minutes * MIN);
    sent.length = 0;
    const { error } = await entry.read();
    expect(error).toBeNull();
    expect([...sent].sort()).toEqual(requests.map(withUser).sort());
  });

  it("a single-row read that finds no row reads as none where a missing row is allowed", async () => {
    // A new user has no debts: the backend answers a single-row read of them as it would a missing settings row.
    const result = await client.from("debts").select("*").single();
    expect(result).toMatchObject({ data: null, status: 406, error: { code: "PGRST116" } });
    expect(noRowIsNone(result)).toEqual({ data: null, error: null });
  });
});
