-- Test reports are signed POSTs to an address the user chose, so each user may have only a few
-- waiting at once (the server also limits how often one may be asked for). A refusal is SQLSTATE
-- PT429, which the gateway answers as 429.
CREATE OR REPLACE FUNCTION webhooks.queue_test_report() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
DECLARE
  me text := (SELECT auth.uid())::text;
  address text;
  report webhooks.outbox;
  waiting integer;
BEGIN
  IF me IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'sign in to send a test report';
  END IF;
  SELECT s.webhook_url INTO address FROM public.settings s WHERE s.user_id = me;
  IF address IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = '23514', MESSAGE = 'no webhook address is saved';
  END IF;
  -- One request of this user at a time counts and queues, so concurrent ones cannot all pass.
  PERFORM pg_advisory_xact_lock(hashtext('webhooks.queue_test_report'), hashtext(me));
  SELECT count(*) INTO waiting FROM webhooks.outbox o
  WHERE o.user_id = me AND o.delivered_at IS NULL AND o.given_up_at IS NULL
    AND o.body LIKE '{"event":"webhook.test",%';
  IF waiting >= 5 THEN
    RAISE EXCEPTION USING ERRCODE = 'PT429',
      MESSAGE = 'too many test reports are waiting to be sent',
      HINT = 'Send another once the waiting ones have been delivered or given up.';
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

-- The delivery log is the server's record: changing or deleting it is refused as not permitted
-- (without a trigger the view's LIMIT made it a database error, answered as a 500).
CREATE FUNCTION webhooks.refuse_log_change() RETURNS trigger
  LANGUAGE plpgsql SET search_path = '' AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'the delivery log cannot be changed';
END
$$;
CREATE TRIGGER refuse_log_change INSTEAD OF UPDATE OR DELETE ON public.webhook_deliveries
  FOR EACH ROW EXECUTE FUNCTION webhooks.refuse_log_change();
