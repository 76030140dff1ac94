-- Each report's latest outcome as a stable code and what it is about ("not_public",
-- "10.0.0.1"; "http_status", "500"), so the delivery log can say it in the user's language;
-- `last_status` keeps the English text for the server's log.
ALTER TABLE webhooks.outbox ADD COLUMN last_reason text, ADD COLUMN last_detail text;
GRANT SELECT (last_reason, last_detail) ON webhooks.outbox TO authenticated;

CREATE OR REPLACE VIEW public.webhook_deliveries WITH (security_invoker = true) AS
SELECT
  'msg_' || replace(o.id::text, '-', '') AS id,
  o.body::json ->> 'event' AS event,
  o.created_at,
  o.attempts,
  o.last_status,
  o.last_attempt_at,
  CASE
    WHEN o.delivered_at IS NOT NULL THEN 'delivered'
    WHEN o.given_up_at IS NOT NULL THEN 'given_up'
    WHEN o.attempts > 0 AND o.last_status IS NOT NULL THEN 'retrying'
    ELSE 'pending'
  END AS state,
  CASE WHEN o.delivered_at IS NULL AND o.given_up_at IS NULL THEN o.next_attempt_at END AS next_attempt_at,
  o.last_reason,
  o.last_detail
FROM webhooks.outbox o
ORDER BY o.created_at DESC, o.seq DESC
LIMIT 20;
