-- A report is "retrying" once an attempt has failed, not while its first attempt is under way:
-- the attempt is counted when a sender claims it and its outcome written when the receiver
-- answers, and in between the delivery log showed a report that had not failed as failing. (A
-- report moved to a new address has its attempts reset and stays "pending" until tried there.)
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
  CASE WHEN o.delivered_at IS NULL AND o.given_up_at IS NULL THEN o.next_attempt_at END AS next_attempt_at
FROM webhooks.outbox o
ORDER BY o.created_at DESC, o.seq DESC
LIMIT 20;
