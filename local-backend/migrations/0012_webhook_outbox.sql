-- Webhook reports: every change to an expense is written to an outbox in the
-- same transaction as the change, whatever path made it; a delivery worker
-- drains the outbox. Each user has a signing secret of their own.

-- The worker's role: it reads and marks the outbox and reads the secrets, nothing else.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'webhook_sender') THEN
    CREATE ROLE webhook_sender NOLOGIN NOINHERIT;
  END IF;
END
$$;
GRANT webhook_sender TO authenticator;

-- 32 random bytes in the "whsec_" + base64 form receivers' libraries expect.
-- gen_random_uuid draws from the server's strong random source.
CREATE FUNCTION public.new_webhook_secret() RETURNS text
  LANGUAGE sql VOLATILE SET search_path = ''
AS $$
  SELECT 'whsec_' || encode(substring(
    decode(replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', ''), 'hex')
    FROM 1 FOR 32), 'base64')
$$;

CREATE TABLE public.webhook_secrets (
  user_id text PRIMARY KEY DEFAULT (auth.uid())::text,
  secret text NOT NULL,
  rotated_at timestamptz NOT NULL DEFAULT now()
);

-- The secret is always made here, never taken from the caller: an insert makes
-- one, any update (the rotate action) replaces it.
CREATE FUNCTION public.issue_webhook_secret() RETURNS trigger
  LANGUAGE plpgsql SET search_path = ''
AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    NEW.user_id := OLD.user_id;
  END IF;
  NEW.secret := public.new_webhook_secret();
  NEW.rotated_at := now();
  RETURN NEW;
END
$$;
CREATE TRIGGER issue_webhook_secret BEFORE INSERT OR UPDATE ON public.webhook_secrets
  FOR EACH ROW EXECUTE FUNCTION public.issue_webhook_secret();

ALTER TABLE public.webhook_secrets ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.webhook_secrets FROM anon, authenticated;
GRANT SELECT, INSERT (user_id), UPDATE (user_id, rotated_at) ON public.webhook_secrets TO authenticated;
CREATE POLICY webhook_secrets_owner ON public.webhook_secrets FOR ALL TO authenticated
  USING (user_id = (SELECT auth.uid())::text)
  WITH CHECK (user_id = (SELECT auth.uid())::text);
GRANT SELECT, INSERT (user_id) ON public.webhook_secrets TO webhook_sender;
CREATE POLICY webhook_secrets_sender ON public.webhook_secrets FOR ALL TO webhook_sender
  USING (true) WITH CHECK (true);

INSERT INTO public.webhook_secrets (user_id) SELECT id::text FROM auth.users ON CONFLICT DO NOTHING;

CREATE FUNCTION public.create_webhook_secret() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
BEGIN
  INSERT INTO public.webhook_secrets (user_id) VALUES (NEW.id::text) ON CONFLICT DO NOTHING;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.create_webhook_secret() FROM PUBLIC;
CREATE TRIGGER create_webhook_secret AFTER INSERT ON auth.users
  FOR EACH ROW EXECUTE FUNCTION public.create_webhook_secret();

-- The outbox lives outside the schema the REST interface serves.
CREATE SCHEMA webhooks;
GRANT USAGE ON SCHEMA webhooks TO webhook_sender;

CREATE TABLE webhooks.outbox (
  seq bigserial PRIMARY KEY,
  id uuid NOT NULL DEFAULT gen_random_uuid() UNIQUE,  -- the report's webhook-id, the same on every attempt
  user_id text NOT NULL,
  url text NOT NULL,  -- the address at the time of the change
  body text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  attempts integer NOT NULL DEFAULT 0,
  next_attempt_at timestamptz NOT NULL DEFAULT now(),
  leased_until timestamptz,
  last_status text,
  delivered_at timestamptz,
  given_up_at timestamptz
);
CREATE INDEX outbox_pending ON webhooks.outbox (user_id, seq) WHERE delivered_at IS NULL AND given_up_at IS NULL;
GRANT SELECT, UPDATE ON webhooks.outbox TO webhook_sender;

CREATE FUNCTION webhooks.record_expense_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
DECLARE
  ev text;
  r public.expenses;
  unchanged public.expenses;
  address text;
BEGIN
  IF TG_OP = 'INSERT' THEN
    IF NEW.deleted_at IS NOT NULL THEN RETURN NULL; END IF;
    ev := 'expense.created';
    r := NEW;
  ELSIF TG_OP = 'DELETE' THEN
    IF OLD.deleted_at IS NOT NULL THEN RETURN NULL; END IF;
    ev := 'expense.deleted';
    r := OLD;
  ELSE
    unchanged := NEW;
    unchanged.updated_at := OLD.updated_at;
    IF OLD.deleted_at IS NULL AND NEW.deleted_at IS NOT NULL THEN
      ev := 'expense.deleted';
    ELSIF OLD.deleted_at IS NOT NULL AND NEW.deleted_at IS NULL THEN
      ev := 'expense.created';  -- a restored expense reappears
    ELSIF NEW.deleted_at IS NULL AND unchanged IS DISTINCT FROM OLD THEN
      ev := 'expense.updated';
    ELSE
      RETURN NULL;  -- a retried save that changed nothing, or a change to a deleted expense
    END IF;
    r := NEW;
  END IF;

  SELECT s.webhook_url INTO address FROM public.settings s WHERE s.user_id = r.user_id;
  IF address IS NULL THEN RETURN NULL; END IF;

  -- Written out by hand so the members keep this order and the amount its digits.
  INSERT INTO webhooks.outbox (user_id, url, body)
  VALUES (r.user_id, address, format(
    '{"event":%s,"timestamp":%s,"data":{"id":%s,"amount":%s,"currency":%s,"item":%s,"category":%s,'
    '"merchant":%s,"note":%s,"date":%s,"wallet_id":%s}}',
    to_json(ev),
    to_json(to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"')),
    to_json(r.id),
    to_json(r.amount),
    to_json(r.currency),
    to_json(r.item),
    coalesce(to_json(r.category_id)::text, 'null'),
    coalesce(to_json(r.merchant)::text, 'null'),
    coalesce(to_json(r.note)::text, 'null'),
    to_json(to_char(r.date, 'YYYY-MM-DD')),
    coalesce(to_json(r.wallet_id)::text, 'null')));
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION webhooks.record_expense_change() FROM PUBLIC;
CREATE TRIGGER record_expense_change AFTER INSERT OR UPDATE OR DELETE ON public.expenses
  FOR EACH ROW EXECUTE FUNCTION webhooks.record_expense_change();
