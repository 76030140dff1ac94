-- Reports go to the address in force when they are sent, not the one of the moment of the
-- change: removing the address drops what is still waiting, changing it sends the waiting
-- reports to the new one at once. Users see their own deliveries and can ask for a test report.

-- `url` now records where the latest attempt went.
COMMENT ON COLUMN webhooks.outbox.url IS 'the address of the latest attempt (the one in force at the change until then)';
ALTER TABLE webhooks.outbox ADD COLUMN last_attempt_at timestamptz;

-- Reports waiting for a user who has no address any more are never sent.
DELETE FROM webhooks.outbox o
WHERE o.delivered_at IS NULL AND o.given_up_at IS NULL
  AND NOT EXISTS (SELECT FROM public.settings s WHERE s.user_id = o.user_id AND s.webhook_url IS NOT NULL);

-- The worker reads each user's address when it sends.
GRANT SELECT (user_id, webhook_url) ON public.settings TO webhook_sender;
CREATE POLICY settings_sender ON public.settings FOR SELECT TO webhook_sender USING (true);

-- When each user was last served, so the workers take users in turn and a user with many
-- waiting reports cannot push everyone else's back.
CREATE TABLE webhooks.turns (
  user_id text PRIMARY KEY,
  last_claimed_at timestamptz NOT NULL
);
GRANT SELECT, INSERT, UPDATE ON webhooks.turns TO webhook_sender;

CREATE FUNCTION webhooks.follow_address() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
BEGIN
  IF NEW.webhook_url IS NULL THEN
    DELETE FROM webhooks.outbox
    WHERE user_id = NEW.user_id AND delivered_at IS NULL AND given_up_at IS NULL;
  ELSE
    -- A new address gets the whole retry schedule, starting now; each report keeps its id.
    UPDATE webhooks.outbox SET attempts = 0, next_attempt_at = now()
    WHERE user_id = NEW.user_id AND delivered_at IS NULL AND given_up_at IS NULL;
  END IF;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION webhooks.follow_address() FROM PUBLIC;
CREATE TRIGGER follow_address AFTER UPDATE OF webhook_url ON public.settings
  FOR EACH ROW WHEN (OLD.webhook_url IS DISTINCT FROM NEW.webhook_url)
  EXECUTE FUNCTION webhooks.follow_address();

-- Users read their own reports through the view below, which runs with their rights.
GRANT USAGE ON SCHEMA webhooks TO authenticated;
GRANT SELECT (seq, id, user_id, body, created_at, attempts, last_status, last_attempt_at, next_attempt_at,
              delivered_at, given_up_at) ON webhooks.outbox TO authenticated;
ALTER TABLE webhooks.outbox ENABLE ROW LEVEL SECURITY;
CREATE POLICY outbox_owner ON webhooks.outbox FOR SELECT TO authenticated
  USING (user_id = (SELECT auth.uid())::text);
CREATE POLICY outbox_sender ON webhooks.outbox FOR ALL TO webhook_sender USING (true) WITH CHECK (true);

-- The caller's latest 20 reports (the row rules apply before the limit), newest first: `state` is "pending" (not tried yet), "retrying", "delivered" or
-- "given_up"; `last_status` the latest answer or error ("HTTP 500", "timed out", ...).
CREATE VIEW public.webhook_deliveries WITH (security_invoker = true) AS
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
    WHEN o.attempts > 0 THEN 'retrying'
    ELSE 'pending'
  END AS state,
  CASE WHEN o.delivered_at IS NULL AND o.given_up_at IS NULL THEN o.next_attempt_at END AS next_attempt_at
FROM webhooks.outbox o
ORDER BY o.created_at DESC, o.seq DESC
LIMIT 20;
REVOKE ALL ON public.webhook_deliveries FROM anon, authenticated;
GRANT SELECT, INSERT ON public.webhook_deliveries TO authenticated;

-- Inserting into the view (any body) queues a test report to the saved address.
CREATE FUNCTION webhooks.queue_test_report() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
DECLARE
  me text := (SELECT auth.uid())::text;
  address text;
  report webhooks.outbox;
BEGIN
  IF me IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'sign in to send a test report';
  END IF;
  SELECT s.webhook_url INTO address FROM public.settings s WHERE s.user_id = me;
  IF address IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'no webhook address is saved';
  END IF;
  INSERT INTO webhooks.outbox (user_id, url, body)
  VALUES (me, address, format('{"event":"webhook.test","timestamp":%s,"data":{}}',
    to_json(to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'))))
  RETURNING * INTO report;
  NEW.id := 'msg_' || replace(report.id::text, '-', '');
  NEW.event := 'webhook.test';
  NEW.created_at := report.created_at;
  NEW.attempts := 0;
  NEW.last_status := NULL;
  NEW.last_attempt_at := NULL;
  NEW.state := 'pending';
  NEW.next_attempt_at := report.next_attempt_at;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION webhooks.queue_test_report() FROM PUBLIC;
CREATE TRIGGER queue_test_report INSTEAD OF INSERT ON public.webhook_deliveries
  FOR EACH ROW EXECUTE FUNCTION webhooks.queue_test_report();
