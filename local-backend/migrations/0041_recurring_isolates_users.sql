-- The due job isolates payments: one that cannot be posted (a row written before amounts were
-- bounded, say) is rolled back alone, recorded here, skipped, and tried again after a back-off
-- that grows with every failure (5 min, 20 min, 80 min, ... at most a day); the user's other
-- payments and every other user are posted in the same run.
CREATE TABLE jobs.recurring_failures (
  user_id text NOT NULL,
  payment_id text NOT NULL,
  failures integer NOT NULL,
  failed_state text NOT NULL,  -- the SQLSTATE only: messages may quote the row's values
  failed_at timestamptz NOT NULL,
  retry_at timestamptz NOT NULL,
  PRIMARY KEY (user_id, payment_id)
);

CREATE OR REPLACE FUNCTION jobs.users_with_due_recurring(today date) RETURNS SETOF text
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT DISTINCT r.user_id FROM public.recurring_expenses AS r
  WHERE r.is_active AND r.deleted_at IS NULL AND r.next_due_date <= today
    AND NOT EXISTS (SELECT 1 FROM jobs.recurring_failures AS f
                    WHERE f.user_id = r.user_id AND f.payment_id = r.id AND f.retry_at > now())
  ORDER BY r.user_id
$$;

DROP FUNCTION jobs.post_due_recurring(date, text, integer);
-- Answers {"posted": <expenses written>, "failed": [{"payment", "state", "failures", "retry_at"}]}.
CREATE FUNCTION jobs.post_due_recurring(today date, owner text, max_periods integer) RETURNS jsonb
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  payment record;
  due date;
  anchor integer;
  rate numeric;
  periods integer;
  posted integer := 0;
  posted_here integer;
  failed jsonb := '[]';
  failure jobs.recurring_failures;
BEGIN
  FOR payment IN
    SELECT r.* FROM public.recurring_expenses AS r
    WHERE r.user_id = owner AND r.is_active AND r.deleted_at IS NULL AND r.next_due_date <= today
      AND NOT EXISTS (SELECT 1 FROM jobs.recurring_failures AS f
                      WHERE f.user_id = r.user_id AND f.payment_id = r.id AND f.retry_at > now())
    ORDER BY r.id
    FOR UPDATE SKIP LOCKED
  LOOP
    BEGIN
      SELECT x.rate_to_usd INTO rate FROM public.exchange_rates AS x WHERE x.currency_code = payment.currency;
      due := payment.next_due_date;
      -- A day clamped to a short month's end comes back to the payment's own day number.
      anchor := greatest(payment.day_of_month, extract(day FROM due)::int);
      periods := 0;
      posted_here := 0;
      WHILE due <= today AND periods < max_periods LOOP
        INSERT INTO public.expenses
          (id, user_id, amount, currency, item, category_id, wallet_id, merchant, note, date, amount_usd, rate_to_usd)
        VALUES
          (jobs.posted_expense_id(payment.user_id, payment.id, due), payment.user_id, payment.amount,
           payment.currency, payment.item, payment.category_id, payment.wallet_id, payment.merchant,
           payment.note, due, CASE WHEN rate > 0 THEN payment.amount / rate END, rate)
        ON CONFLICT (id) DO NOTHING;
        IF FOUND THEN posted_here := posted_here + 1; END IF;
        periods := periods + 1;
        due := jobs.next_due_day(due, payment.frequency, anchor);
      END LOOP;
      UPDATE public.recurring_expenses SET next_due_date = due
      WHERE id = payment.id AND user_id = payment.user_id;
      DELETE FROM jobs.recurring_failures WHERE user_id = payment.user_id AND payment_id = payment.id;
      posted := posted + posted_here;
    EXCEPTION WHEN OTHERS THEN
      INSERT INTO jobs.recurring_failures AS f
        (user_id, payment_id, failures, failed_state, failed_at, retry_at)
      VALUES (payment.user_id, payment.id, 1, SQLSTATE, now(), now() + interval '5 minutes')
      ON CONFLICT (user_id, payment_id) DO UPDATE SET
        failures = f.failures + 1, failed_state = excluded.failed_state, failed_at = excluded.failed_at,
        retry_at = now() + least(interval '1 day', interval '5 minutes' * power(4, least(f.failures, 8)))
      RETURNING * INTO failure;
      failed := failed || jsonb_build_object('payment', failure.payment_id, 'state', failure.failed_state,
                                             'failures', failure.failures, 'retry_at', failure.retry_at);
    END;
  END LOOP;
  RETURN jsonb_build_object('posted', posted, 'failed', failed);
END
$$;

REVOKE ALL ON FUNCTION jobs.post_due_recurring(date, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION jobs.post_due_recurring(date, text, integer) TO authenticator;
