// Table reads and writes, each one request to the table interface.
import { errorRecord, failure, send, type BackendResult, type HttpRequest } from "./result";

export interface TableSettings {
  baseUrl: string;
  publishableKey: string;
  /** The access token of the current session, or null; asked once per request. */
  bearer: () => Promise<string | null>;
}

type Operation =
  | { kind: "select"; columns: string }
  | { kind: "insert"; row: object }
  | { kind: "update"; fields: object }
  | { kind: "upsert"; rows: object[]; onConflict: string }
  | { kind: "delete" };

type Shape = "many" | "single" | "maybeSingle";

export interface TableQuery {
  table: string;
  operation: Operation;
  /** Query parameters in call order; orders share one parameter. */
  params: [string, string][];
  shape: Shape;
}

export interface OrderOptions {
  ascending?: boolean;
  nullsLast?: boolean;
}

// Query values keep their commas readable; everything else reserved is escaped.
function encode(value: string): string {
  return encodeURIComponent(value).replace(/%2C/gi, ",");
}

/** Drops whitespace outside double quotes: "id, name" goes out as id,name. */
export function cleanColumns(columns: string): string {
  let isQuoted = false;
  let out = "";
  for (const ch of columns) {
    if (ch === '"') isQuoted = !isQuoted;
    if (!isQuoted && /\s/.test(ch)) continue;
    out += ch;
  }
  return out;
}

function unionOfColumns(rows: object[]): string {
  const names: string[] = [];
  for (const row of rows) for (const name of Object.keys(row)) if (!names.includes(name)) names.push(name);
  return names.map((n) => `"${n}"`).join(",");
}

const METHODS = { select: "GET", insert: "POST", update: "PATCH", upsert: "POST", delete: "DELETE" } as const;

/** The HTTP request for a table query, with the given bearer token. */
export function buildTableRequest(
  query: TableQuery,
  settings: { baseUrl: string; publishableKey: string },
  bearer: string | null,
): HttpRequest {
  const { operation } = query;
  const method = METHODS[operation.kind];
  const params: [string, string][] = [];
  if (operation.kind === "select") params.push(["select", cleanColumns(operation.columns)]);
  if (operation.kind === "upsert") {
    params.push(["on_conflict", operation.onConflict]);
    params.push(["columns", unionOfColumns(operation.rows)]);
  }
  params.push(...query.params);
  const search = params.map(([k, v]) => `${encode(k)}=${encode(v)}`).join("&");
  const headers: Record<string, string> = {
    apikey: settings.publishableKey,
    Authorization: `Bearer ${bearer ?? settings.publishableKey}`,
  };
  if (method === "GET") headers["Accept-Profile"] = "public";
  else {
    headers["Content-Profile"] = "public";
    headers["Content-Type"] = "application/json";
  }
  if (query.shape === "single") headers.Accept = "application/vnd.pgrst.object+json";
  if (query.shape === "maybeSingle") headers.Accept = "application/json";
  if (operation.kind === "upsert") headers.Prefer = "resolution=merge-duplicates";
  const body =
    operation.kind === "insert"
      ? JSON.stringify(operation.row)
      : operation.kind === "update"
        ? JSON.stringify(operation.fields)
        : operation.kind === "upsert"
          ? JSON.stringify(operation.rows)
          : undefined;
  const url = `${settings.baseUrl}/rest/v1/${query.table}${search ? `?${search}` : ""}`;
  return body === undefined ? { method, url, headers } : { method, url, headers, body };
}

/** An optional single-row read: none, the one row, or the backend's many-rows failure. */
export function reduceToOptionalRow<T>(result: BackendResult<T[]>): BackendResult<T> {
  if (result.error || !Array.isArray(result.data)) return result as unknown as BackendResult<T>;
  const rows = result.data;
  if (rows.length <= 1) return { data: rows[0] ?? null, error: null, status: result.status };
  const details = `Results contain ${rows.length} rows, application/vnd.pgrst.object+json requires 1 row`;
  return failure(errorRecord("JSON object requested, multiple (or no) rows returned", "PGRST116", { details }), 406);
}

async function run<T>(query: TableQuery, settings: TableSettings): Promise<BackendResult<T>> {
  const request = buildTableRequest(query, settings, await settings.bearer());
  const result = await send<unknown>(request);
  // Writes hand back no rows.
  if (query.operation.kind !== "select") return { ...result, data: null };
  if (query.shape === "maybeSingle") return reduceToOptionalRow(result as BackendResult<T[]>) as BackendResult<T>;
  return result as BackendResult<T>;
}

/** Filters and modifiers; awaiting the builder sends the request. */
export interface FilterBuilder<T> extends PromiseLike<BackendResult<T>> {
  eq(column: string, value: string | number | boolean): FilterBuilder<T>;
  is(column: string, value: null): FilterBuilder<T>;
  /** The column's value is at least `value`. */
  gte(column: string, value: string | number): FilterBuilder<T>;
  order(column: string, options?: OrderOptions): FilterBuilder<T>;
  /** The request this builder sends, for inspection. */
  readonly query: TableQuery;
}

export interface ReadBuilder<Row> extends FilterBuilder<Row[]> {
  eq(column: string, value: string | number | boolean): ReadBuilder<Row>;
  is(column: string, value: null): ReadBuilder<Row>;
  gte(column: string, value: string | number): ReadBuilder<Row>;
  order(column: string, options?: OrderOptions): ReadBuilder<Row>;
  /** Exactly one row; none or several fail with PGRST116. */
  single(): FilterBuilder<Row>;
  /** At most one row; none yields null. */
  maybeSingle(): FilterBuilder<Row | null>;
}

interface AnyBuilder extends PromiseLike<BackendResult<unknown>> {
  readonly query: TableQuery;
  eq(column: string, value: string | number | boolean): AnyBuilder;
  is(column: string, value: null): AnyBuilder;
  gte(column: string, value: string | number): AnyBuilder;
  order(column: string, options?: OrderOptions): AnyBuilder;
  single(): AnyBuilder;
  maybeSingle(): AnyBuilder;
}

function builder(query: TableQuery, settings: TableSettings): AnyBuilder {
  const next = (change: Partial<TableQuery>) => builder({ ...query, ...change }, settings);
  const withParam = (name: string, value: string) => next({ params: [...query.params, [name, value]] });
  return {
    query,
    eq: (column, value) => withParam(column, `eq.${String(value)}`),
    is: (column) => withParam(column, "is.null"),
    gte: (column, value) => withParam(column, `gte.${String(value)}`),
    order(column, options = {}) {
      const term = `${column}.${options.ascending === false ? "desc" : "asc"}${options.nullsLast ? ".nullslast" : ""}`;
      const at = query.params.findIndex(([k]) => k === "order");
      if (at < 0) return withParam("order", term);
      const params = query.params.map((p, i): [string, string] => (i === at ? ["order", `${p[1]},${term}`] : p));
      return next({ params });
    },
    single: () => next({ shape: "single" }),
    maybeSingle: () => next({ shape: "maybeSingle" }),
    then(onFulfilled, onRejected) {
      return run<unknown>(query, settings).then(onFulfilled, onRejected);
    },
  };
}

export interface TableAccess<Row> {
  select<R = Row>(columns?: string): ReadBuilder<R>;
  insert(row: Partial<Row>): FilterBuilder<null>;
  update(fields: Partial<Row>): FilterBuilder<null>;
  /** onConflict: the conflict columns, comma-separated, in the caller's order. */
  upsert(rows: Partial<Row>[], onConflict: string): FilterBuilder<null>;
  delete(): FilterBuilder<null>;
}

export function tableAccess<Row>(table: string, settings: TableSettings): TableAccess<Row> {
  // The typed views of one untyped builder.
  const start = (operation: Operation) =>
    builder({ table, operation, params: [], shape: "many" }, settings) as unknown as never;
  return {
    select: (columns = "*") => start({ kind: "select", columns }),
    insert: (row) => start({ kind: "insert", row }),
    update: (fields) => start({ kind: "update", fields }),
    upsert: (rows, onConflict) => start({ kind: "upsert", rows, onConflict }),
    delete: () => start({ kind: "delete" }),
  };
}
