// Every backend request yields a result value; failures never throw.

export interface ErrorRecord {
  /** The backend's error code; empty when no response arrived. */
  code: string;
  message: string;
  details: string | null;
  hint: string | null;
}

/** The one way to make an error record: a message, and the backend's code when it gave one. */
export function errorRecord(
  message: string,
  code = "",
  more: { details?: string | null; hint?: string | null } = {},
): ErrorRecord {
  return { code, message, details: more.details ?? null, hint: more.hint ?? null };
}

export interface BackendResult<T> {
  data: T | null;
  error: ErrorRecord | null;
  /** HTTP status; 0 when no response arrived. */
  status: number;
  /** Seconds the backend asked to wait before trying again (its Retry-After), when it said. */
  retryAfter?: number;
}

/** Retry-After in seconds; its date form and anything unreadable say nothing. */
export function retryAfterSeconds(header: string | null): number | undefined {
  if (header === null || !/^\d{1,9}$/.test(header.trim())) return undefined;
  return Number(header.trim());
}

export interface HttpRequest {
  method: "GET" | "POST" | "PATCH" | "DELETE";
  url: string;
  headers: Record<string, string>;
  /** Already serialised JSON, or a form for the edge function. */
  body?: string | FormData;
}

function textOrNull(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  return typeof value === "string" ? value : JSON.stringify(value);
}

function firstText(...values: unknown[]): string | undefined {
  for (const v of values) if (typeof v === "string" && v !== "") return v;
  return undefined;
}

/**
 * The error record of a failed response. The table interface answers {code, message, details,
 * hint}; the authentication service uses error_code/msg or error/error_description instead.
 */
export function errorFromBody(text: string): ErrorRecord {
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    return errorRecord(text);
  }
  if (!body || typeof body !== "object" || Array.isArray(body)) {
    return errorRecord(text);
  }
  const b = body as Record<string, unknown>;
  return errorRecord(
    firstText(b.message, b.msg, b.error_description, b.error) ?? text,
    firstText(b.error_code, b.code, b.error) ?? (typeof b.code === "number" ? String(b.code) : ""),
    { details: textOrNull(b.details), hint: textOrNull(b.hint) },
  );
}

/** The error record of a request that got no response, named by the failure's kind. */
export function errorFromFailure(failure: unknown): ErrorRecord {
  const kind = failure instanceof Error ? failure.name : "Error";
  const description = failure instanceof Error ? failure.message : String(failure);
  return errorRecord(`${kind}: ${description}`);
}

export function failure<T>(error: ErrorRecord, status: number): BackendResult<T> {
  return { data: null, error, status };
}

/** Sends one request and turns whatever comes back into a result. */
export async function send<T>(request: HttpRequest): Promise<BackendResult<T>> {
  let response: Response;
  let text: string;
  try {
    response = await fetch(request.url, { method: request.method, headers: request.headers, body: request.body });
    text = await response.text();
  } catch (error) {
    return failure(errorFromFailure(error), 0);
  }
  if (!response.ok) {
    const refused = failure<T>(errorFromBody(text), response.status);
    const retryAfter = retryAfterSeconds(response.headers.get("Retry-After"));
    return retryAfter === undefined ? refused : { ...refused, retryAfter };
  }
  if (text === "") return { data: null, error: null, status: response.status };
  try {
    return { data: JSON.parse(text) as T, error: null, status: response.status };
  } catch {
    return failure(errorRecord(text), response.status);
  }
}
