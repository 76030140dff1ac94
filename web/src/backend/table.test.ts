import { describe, expect, it } from "vitest";
import type { BackendResult } from "./result";
import { buildTableRequest, cleanColumns, reduceToOptionalRow, tableAccess, type TableQuery } from "./table";

const SETTINGS = { baseUrl: "https://abcd.example.co", publishableKey: "sb_publishable_test" };
const access = (table: string) => tableAccess(table, { ...SETTINGS, bearer: async () => null });
const REST = `${SETTINGS.baseUrl}/rest/v1`;

const READ_HEADERS = {
  apikey: "sb_publishable_test",
  Authorization: "Bearer sb_publishable_test",
  "Accept-Profile": "public",
};
const WRITE_HEADERS = {
  apikey: "sb_publishable_test",
  Authorization: "Bearer sb_publishable_test",
  "Content-Profile": "public",
  "Content-Type": "application/json",
};

describe("table requests", () => {
  it.each<
    [string, { query: TableQuery }, { method: string; url: string; headers: Record<string, string>; body?: string }]
  >([
    [
      "select all, filtered and ordered newest first",
      access("expenses").select("*").is("deleted_at", null).order("date", { ascending: false }),
      { method: "GET", url: `${REST}/expenses?select=*&deleted_at=is.null&order=date.desc`, headers: READ_HEADERS },
    ],
    [
      "a lower bound on a column",
      access("expenses")
        .select("*")
        .is("deleted_at", null)
        .gte("date", "2026-02-01")
        .order("date", { ascending: false }),
      {
        method: "GET",
        url: `${REST}/expenses?select=*&deleted_at=is.null&date=gte.2026-02-01&order=date.desc`,
        headers: READ_HEADERS,
      },
    ],
    [
      "several orders share one parameter in call order",
      access("debts").select("*").is("deleted_at", null).order("is_settled").order("due_date", { nullsLast: true }),
      {
        method: "GET",
        url: `${REST}/debts?select=*&deleted_at=is.null&order=is_settled.asc,due_date.asc.nullslast`,
        headers: READ_HEADERS,
      },
    ],
    [
      "an order between filters keeps its place",
      access("categories").select("*").order("sort_order").eq("is_enabled", true),
      {
        method: "GET",
        url: `${REST}/categories?select=*&order=sort_order.asc&is_enabled=eq.true`,
        headers: READ_HEADERS,
      },
    ],
    [
      "column lists lose their spaces and values are encoded",
      access("settings").select("id, name").eq("user_id", "a b&c=d/é"),
      {
        method: "GET",
        url: `${REST}/settings?select=id,name&user_id=eq.a%20b%26c%3Dd%2F%C3%A9`,
        headers: READ_HEADERS,
      },
    ],
    [
      "single asks for one object",
      access("settings").select("webhook_url").eq("user_id", "u1").single(),
      {
        method: "GET",
        url: `${REST}/settings?select=webhook_url&user_id=eq.u1`,
        headers: { ...READ_HEADERS, Accept: "application/vnd.pgrst.object+json" },
      },
    ],
    [
      "maybeSingle asks for an array",
      access("user_profiles").select("is_super_admin").eq("user_id", "u1").maybeSingle(),
      {
        method: "GET",
        url: `${REST}/user_profiles?select=is_super_admin&user_id=eq.u1`,
        headers: { ...READ_HEADERS, Accept: "application/json" },
      },
    ],
    [
      "insert posts one object",
      access("expenses").insert({ amount: 12.5, item: "Taxi" }),
      { method: "POST", url: `${REST}/expenses`, headers: WRITE_HEADERS, body: '{"amount":12.5,"item":"Taxi"}' },
    ],
    [
      "update patches the filtered rows",
      access("settings").update({ webhook_url: null }).eq("user_id", "u1"),
      { method: "PATCH", url: `${REST}/settings?user_id=eq.u1`, headers: WRITE_HEADERS, body: '{"webhook_url":null}' },
    ],
    [
      "upsert names its conflict target and the union of columns",
      access("debts").upsert(
        [
          { id: "a", amount: 1 },
          { id: "b", person: "Sam", amount: 2 },
        ],
        "id,user_id",
      ),
      {
        method: "POST",
        url: `${REST}/debts?on_conflict=id,user_id&columns=%22id%22,%22amount%22,%22person%22`,
        headers: { ...WRITE_HEADERS, Prefer: "resolution=merge-duplicates" },
        body: '[{"id":"a","amount":1},{"id":"b","person":"Sam","amount":2}]',
      },
    ],
    [
      "delete addresses rows by filters",
      access("categories").delete().eq("id", "c1").eq("user_id", "u1"),
      { method: "DELETE", url: `${REST}/categories?id=eq.c1&user_id=eq.u1`, headers: WRITE_HEADERS },
    ],
  ])("%s", (_name, built, expected) => {
    expect(buildTableRequest(built.query, SETTINGS, null)).toEqual(expected);
  });

  it("sends the session's access token as the bearer when there is one", () => {
    const request = buildTableRequest(access("wallets").select("*").query, SETTINGS, "eyJ.token.sig");
    expect(request.headers).toMatchObject({ apikey: "sb_publishable_test", Authorization: "Bearer eyJ.token.sig" });
  });

  it.each([
    ["id, name", "id,name"],
    [" id ,\n name\t", "id,name"],
    ['"my col", other', '"my col",other'],
  ])("column list %j goes out as %j", (columns, expected) => {
    expect(cleanColumns(columns)).toBe(expected);
  });
});

describe("optional single-row reads", () => {
  const ok = (rows: unknown[]): BackendResult<unknown[]> => ({ data: rows, error: null, status: 200 });
  it.each<[string, BackendResult<unknown[]>, BackendResult<unknown>]>([
    ["no row is none", ok([]), { data: null, error: null, status: 200 }],
    ["one row is that row", ok([{ id: 1 }]), { data: { id: 1 }, error: null, status: 200 }],
    [
      "two rows fail like a single-row read",
      ok([{ id: 1 }, { id: 2 }]),
      {
        data: null,
        status: 406,
        error: {
          code: "PGRST116",
          message: "JSON object requested, multiple (or no) rows returned",
          details: "Results contain 2 rows, application/vnd.pgrst.object+json requires 1 row",
          hint: null,
        },
      },
    ],
    [
      "a failed read stays failed",
      { data: null, error: { code: "42501", message: "denied", details: null, hint: null }, status: 403 },
      { data: null, error: { code: "42501", message: "denied", details: null, hint: null }, status: 403 },
    ],
  ])("%s", (_name, result, expected) => {
    expect(reduceToOptionalRow(result)).toEqual(expected);
  });
});
