-- Recurring payments that fall due become expenses. Run by the backend's own job (never by
-- clients): it logs in as authenticator, which alone may call into this schema.
CREATE SCHEMA jobs;
REVOKE ALL ON SCHEMA jobs FROM PUBLIC;
GRANT USAGE ON SCHEMA jobs TO authenticator;

-- The day one period after `day` for a payment that falls on day `anchor` of its month: a week
-- on; the same month and day a year on (29 February gives 1 March); or one month on
-- ("quarterly": three), on day `anchor` or the month's last day when it is shorter.
CREATE FUNCTION jobs.next_due_day(day date, frequency text, anchor integer) RETURNS date
  LANGUAGE sql IMMUTABLE SET search_path = '' AS $$
  SELECT CASE
    WHEN frequency = 'weekly' THEN day + 7
    WHEN frequency = 'yearly' THEN
      make_date(extract(year FROM day)::int + 1, extract(month FROM day)::int, 1)
        + (extract(day FROM day)::int - 1)
    ELSE (
      SELECT first + (least(anchor, extract(day FROM (first + interval '1 month' - interval '1 day'))::int) - 1)
      FROM (SELECT (date_trunc('month', day)
                    + make_interval(months => CASE WHEN frequency = 'quarterly' THEN 3 ELSE 1 END))::date AS first) AS month
    )
  END
$$;

-- The id of the expense a payment posts for one due day, the same on every run, so that a
-- second run or one after a crash never posts it twice. The owner is part of it because
-- recurring ids are only unique per user.
CREATE FUNCTION jobs.posted_expense_id(owner text, recurring_id text, day date) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path = '' AS $$
  SELECT substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-' || substr(h, 13, 4) || '-'
         || substr(h, 17, 4) || '-' || substr(h, 21, 12)
  FROM (SELECT encode(sha256(convert_to(owner || chr(10) || recurring_id || chr(10) || day::text, 'UTF8')), 'hex') AS h) AS hashed
$$;

-- Posts one expense for every period of every active, not deleted payment due on or before
-- `today`, and moves each payment's next due day past `today`. Returns the number of expenses
-- written. The dollar value is taken at the rate in force now, as a save by hand would.
CREATE FUNCTION jobs.post_due_recurring(today date) RETURNS integer
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  payment record;
  due date;
  anchor integer;
  rate numeric;
  posted integer := 0;
BEGIN
  FOR payment IN
    SELECT r.* FROM public.recurring_expenses AS r
    WHERE r.is_active AND r.deleted_at IS NULL AND r.next_due_date <= today
    ORDER BY r.user_id, r.id
    FOR UPDATE SKIP LOCKED
  LOOP
    SELECT x.rate_to_usd INTO rate FROM public.exchange_rates AS x WHERE x.currency_code = payment.currency;
    due := payment.next_due_date;
    -- A day clamped to a short month's end comes back to the payment's own day number.
    anchor := greatest(payment.day_of_month, extract(day FROM due)::int);
    WHILE due <= today LOOP
      INSERT INTO public.expenses
        (id, user_id, amount, currency, item, category_id, wallet_id, merchant, note, date, amount_usd, rate_to_usd)
      VALUES
        (jobs.posted_expense_id(payment.user_id, payment.id, due), payment.user_id, payment.amount,
         payment.currency, payment.item, payment.category_id, payment.wallet_id, payment.merchant,
         payment.note, due, CASE WHEN rate > 0 THEN payment.amount / rate END, rate)
      ON CONFLICT (id) DO NOTHING;
      IF FOUND THEN posted := posted + 1; END IF;
      due := jobs.next_due_day(due, payment.frequency, anchor);
    END LOOP;
    UPDATE public.recurring_expenses SET next_due_date = due
    WHERE id = payment.id AND user_id = payment.user_id;
  END LOOP;
  RETURN posted;
END
$$;

REVOKE ALL ON FUNCTION jobs.next_due_day(date, text, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION jobs.posted_expense_id(text, text, date) FROM PUBLIC;
REVOKE ALL ON FUNCTION jobs.post_due_recurring(date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION jobs.post_due_recurring(date) TO authenticator;
