import { Send, TriangleAlert } from "lucide-react";
import { useEffect, useState } from "react";
import type { BackendResult } from "../../backend/result";
import type { WebhookDelivery } from "../../backend/rows";
import { useWriteTarget } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { formatDateTime } from "../../lib/dates";
import { formatNumber } from "../../lib/intl";
import { Button } from "../../ui/Button";
import { StatusMessage, type Status } from "./StatusMessage";

export type Delivery = Pick<
  WebhookDelivery,
  "id" | "event" | "created_at" | "attempts" | "state" | "last_status" | "last_reason" | "last_detail"
>;
type DeliveryState = Delivery["state"];

// Reports change on the server's own schedule, so the list is read again while it is shown.
const REFRESH_MS = 5_000;

/** What the warning line says: reports still failing wins over reports given up earlier. */
export function deliveryWarning(rows: readonly Delivery[]): "failing" | "givenUp" | null {
  if (rows.some((r) => r.state === "retrying")) return "failing";
  // The newest report that has an outcome decides: a later success means the receiver is back.
  const settled = rows.find((r) => r.state === "delivered" || r.state === "given_up");
  return settled?.state === "given_up" ? "givenUp" : null;
}

/** The outcomes the server names by code; each has its text under `reasons`. */
const REASONS = new Set([
  "http_status",
  "timed_out",
  "not_public",
  "unresolved",
  "connect_failed",
  "not_https",
  "invalid_address",
  "no_secret",
  "transfer_failed",
]);

// An address or a host keeps its own left-to-right order inside a sentence of either direction.
const isolated = (text: string) => `\u2068${text}\u2069`;

/** The catalog key and the detail of a report's latest outcome; null before any outcome. */
export function deliveryReason(row: Pick<Delivery, "last_status" | "last_reason" | "last_detail">) {
  if (row.last_reason === null && row.last_status === null) return null;
  const key = row.last_reason !== null && REASONS.has(row.last_reason) ? row.last_reason : "other";
  return { key: `reasons.${key}`, detail: isolated(row.last_detail ?? "") };
}

const STATE_STYLE: Record<DeliveryState, string> = {
  delivered: "text-green-700 dark:text-green-400",
  retrying: "text-amber-700 dark:text-amber-400",
  given_up: "text-red-700 dark:text-red-400",
  pending: "text-zinc-600 dark:text-zinc-400",
};

/** What the view says after asking for a test report: queued, wait (too many), or failed. */
export function testReportMessage(
  answer: Pick<BackendResult<unknown>, "error" | "status" | "retryAfter">,
  locale: string,
  t: (key: string, values?: Record<string, string>) => string,
): string {
  if (!answer.error) return t("testQueued");
  if (answer.status !== 429) return t("testError");
  if (answer.retryAfter === undefined) return t("testRateLimitedSoon");
  return t("testRateLimited", { seconds: formatNumber(answer.retryAfter, locale) });
}

/** The latest reports with their outcome, a plain warning when they fail, and a test report. */
export function Deliveries({ hasAddress }: { hasAddress: boolean }) {
  const t = useTranslations("account.integrations.delivery");
  const locale = useLocale();
  const target = useWriteTarget();
  const [rows, setRows] = useState<Delivery[] | null>(null);
  const [hasReadFailed, setHasReadFailed] = useState(false);
  const [isSending, setIsSending] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  const [readCount, setReadCount] = useState(0);

  useEffect(() => {
    let isCurrent = true;
    const read = () =>
      void target.client
        .from("webhook_deliveries")
        .select<Delivery>("id, event, created_at, attempts, state, last_status, last_reason, last_detail")
        .order("created_at", { ascending: false })
        .then((answer) => {
          if (!isCurrent) return;
          const isRead = !answer.error && Array.isArray(answer.data);
          setHasReadFailed(!isRead);
          if (isRead) setRows(answer.data);
        });
    read();
    const timer = window.setInterval(read, REFRESH_MS);
    return () => {
      isCurrent = false;
      window.clearInterval(timer);
    };
  }, [target, readCount]);

  const sendTest = async () => {
    if (isSending) return;
    setStatus(null);
    setIsSending(true);
    const answer = await target.client.from("webhook_deliveries").insert({});
    setIsSending(false);
    setStatus({ isError: Boolean(answer.error), text: testReportMessage(answer, locale, t) });
    setReadCount((n) => n + 1);
  };

  const warning = rows ? deliveryWarning(rows) : null;

  return (
    <section
      aria-labelledby="webhook-deliveries-title"
      className="flex flex-col gap-3"
      data-testid="webhook-deliveries"
    >
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h3 id="webhook-deliveries-title" className="text-sm font-medium">
          {t("title")}
        </h3>
        <Button variant="outline" size="sm" onClick={sendTest} disabled={!hasAddress || isSending}>
          <Send aria-hidden />
          {isSending ? t("sendingTest") : t("sendTest")}
        </Button>
      </div>
      <StatusMessage status={status} />
      {warning && (
        <p
          role="alert"
          data-warning={warning}
          className="flex items-start gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200"
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
          {t(warning === "failing" ? "failingWarning" : "givenUpWarning")}
        </p>
      )}
      {hasReadFailed && rows === null ? (
        <p className="text-sm text-red-600 dark:text-red-400">{t("readError")}</p>
      ) : rows === null ? (
        <p className="text-sm text-zinc-500 dark:text-zinc-400" aria-busy="true">
          …
        </p>
      ) : rows.length === 0 ? (
        <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("empty")}</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-start text-sm">
            <thead className="text-xs text-zinc-500 dark:text-zinc-400">
              <tr>
                <th scope="col" className="py-1 pe-3 text-start font-medium">
                  {t("time")}
                </th>
                <th scope="col" className="py-1 pe-3 text-start font-medium">
                  {t("event")}
                </th>
                <th scope="col" className="py-1 pe-3 text-start font-medium">
                  {t("result")}
                </th>
                <th scope="col" className="py-1 text-end font-medium">
                  {t("attempts")}
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.id} data-state={row.state} className="border-t border-zinc-200 dark:border-zinc-800">
                  <td className="py-1.5 pe-3 whitespace-nowrap">{formatDateTime(new Date(row.created_at), locale)}</td>
                  <td className="py-1.5 pe-3">
                    <code dir="ltr" className="text-xs">
                      {row.event}
                    </code>
                  </td>
                  <td className="py-1.5 pe-3">
                    <DeliveryResult row={row} />
                  </td>
                  <td className="py-1.5 text-end tabular-nums">{formatNumber(row.attempts, locale)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

/** The state on its line and, beneath it, why: two lines, so no direction runs them together. */
function DeliveryResult({ row }: { row: Delivery }) {
  const t = useTranslations("account.integrations.delivery");
  const reason = deliveryReason(row);
  return (
    <div className="flex flex-col">
      <span className={STATE_STYLE[row.state]} data-delivery-state>
        {t(`states.${row.state}`)}
      </span>
      {reason && (
        <span className="text-xs text-zinc-500 dark:text-zinc-400" data-delivery-reason={row.last_reason ?? "other"}>
          {t(reason.key, { detail: reason.detail })}
        </span>
      )}
    </div>
  );
}
