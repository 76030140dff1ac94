-- The due job in bounded steps: each call posts at most `max_periods` periods per payment for one
-- user, and the caller commits user by user, so one payment far behind cannot hold the others or
-- flood the webhook outbox; the rest follows on the next runs, still once per period (the posted
-- expense's id is fixed by payment and day, and next_due_date moves only past what was posted).
DROP FUNCTION jobs.post_due_recurring(date);

-- The users with a payment due on or before `today`, in a fixed order.
CREATE FUNCTION jobs.users_with_due_recurring(today date) RETURNS SETOF text
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = '' AS $$
  SELECT DISTINCT r.user_id FROM public.recurring_expenses AS r
  WHERE r.is_active AND r.deleted_at IS NULL AND r.next_due_date <= today
  ORDER BY r.user_id
$$;

CREATE FUNCTION jobs.post_due_recurring(today date, owner text, max_periods integer) RETURNS integer
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  payment record;
  due date;
  anchor integer;
  rate numeric;
  periods integer;
  posted integer := 0;
BEGIN
  FOR payment IN
    SELECT r.* FROM public.recurring_expenses AS r
    WHERE r.user_id = owner AND r.is_active AND r.deleted_at IS NULL AND r.next_due_date <= today
    ORDER BY r.id
    FOR UPDATE SKIP LOCKED
  LOOP
    SELECT x.rate_to_usd INTO rate FROM public.exchange_rates AS x WHERE x.currency_code = payment.currency;
    due := payment.next_due_date;
    -- A day clamped to a short month's end comes back to the payment's own day number.
    anchor := greatest(payment.day_of_month, extract(day FROM due)::int);
    periods := 0;
    WHILE due <= today AND periods < max_periods LOOP
      INSERT INTO public.expenses
        (id, user_id, amount, currency, item, category_id, wallet_id, merchant, note, date, amount_usd, rate_to_usd)
      VALUES
        (jobs.posted_expense_id(payment.user_id, payment.id, due), payment.user_id, payment.amount,
         payment.currency, payment.item, payment.category_id, payment.wallet_id, payment.merchant,
         payment.note, due, CASE WHEN rate > 0 THEN payment.amount / rate END, rate)
      ON CONFLICT (id) DO NOTHING;
      IF FOUND THEN posted := posted + 1; END IF;
      periods := periods + 1;
      due := jobs.next_due_day(due, payment.frequency, anchor);
    END LOOP;
    UPDATE public.recurring_expenses SET next_due_date = due
    WHERE id = payment.id AND user_id = payment.user_id;
  END LOOP;
  RETURN posted;
END
$$;

REVOKE ALL ON FUNCTION jobs.users_with_due_recurring(date) FROM PUBLIC;
REVOKE ALL ON FUNCTION jobs.post_due_recurring(date, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION jobs.users_with_due_recurring(date) TO authenticator;
GRANT EXECUTE ON FUNCTION jobs.post_due_recurring(date, text, integer) TO authenticator;

-- A next due date more than ten years back is a slip of the keyboard (1900 for 2025) and would
-- post centuries of expenses: refused when written. Shorter backlogs are real (a payment entered
-- late) and the job catches them up. The job only moves dates forward, so it never trips this.
CREATE FUNCTION public.refuse_distant_due_date() RETURNS trigger
  LANGUAGE plpgsql SET search_path = '' AS $$
BEGIN
  IF NEW.next_due_date < (current_date - interval '10 years')::date
     AND (TG_OP = 'INSERT' OR NEW.next_due_date < OLD.next_due_date) THEN
    RAISE EXCEPTION USING ERRCODE = '23514',
      MESSAGE = 'next_due_date is more than ten years in the past',
      HINT = 'Choose a next due date within the last ten years or in the future.';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER refuse_distant_due_date BEFORE INSERT OR UPDATE OF next_due_date ON public.recurring_expenses
  FOR EACH ROW EXECUTE FUNCTION public.refuse_distant_due_date();
