-- Who may see and change what. Rules live in the database so that every path
-- (the REST gateway, a hosted project's own) enforces the same thing.

-- Per-user tables: a caller sees and changes only rows whose user_id is theirs.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['expenses', 'debts', 'recurring_expenses'] LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('REVOKE ALL ON public.%I FROM anon, authenticated', t);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON public.%I TO authenticated', t);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR ALL TO authenticated'
                   ' USING (user_id = (SELECT auth.uid())::text)'
                   ' WITH CHECK (user_id = (SELECT auth.uid())::text)', t || '_owner', t);
  END LOOP;

  -- Categories and wallets: is_protected is the service's to set, and a
  -- protected row cannot be deleted.
  FOREACH t IN ARRAY ARRAY['categories', 'wallets'] LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('REVOKE ALL ON public.%I FROM anon, authenticated', t);
    EXECUTE format('GRANT SELECT, DELETE ON public.%I TO authenticated', t);
    EXECUTE (SELECT format('GRANT INSERT (%1$s), UPDATE (%1$s) ON public.%2$I TO authenticated',
                           string_agg(quote_ident(column_name), ', '), t)
               FROM information_schema.columns
              WHERE table_schema = 'public' AND table_name = t AND column_name <> 'is_protected');
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated'
                   ' USING (user_id = (SELECT auth.uid())::text)', t || '_read', t);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated'
                   ' WITH CHECK (user_id = (SELECT auth.uid())::text)', t || '_add', t);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated'
                   ' USING (user_id = (SELECT auth.uid())::text)'
                   ' WITH CHECK (user_id = (SELECT auth.uid())::text)', t || '_change', t);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated'
                   ' USING (user_id = (SELECT auth.uid())::text AND NOT is_protected)', t || '_remove', t);
  END LOOP;
END
$$;

-- The settings row is made by the service for each new user; users read and update it.
ALTER TABLE public.settings ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.settings FROM anon, authenticated;
GRANT SELECT, UPDATE ON public.settings TO authenticated;
CREATE POLICY settings_read ON public.settings FOR SELECT TO authenticated
  USING (user_id = (SELECT auth.uid())::text);
CREATE POLICY settings_change ON public.settings FOR UPDATE TO authenticated
  USING (user_id = (SELECT auth.uid())::text)
  WITH CHECK (user_id = (SELECT auth.uid())::text);

ALTER TABLE public.user_profiles ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.user_profiles FROM anon, authenticated;
GRANT SELECT ON public.user_profiles TO authenticated;
CREATE POLICY user_profiles_read ON public.user_profiles FOR SELECT TO authenticated
  USING (user_id = (SELECT auth.uid())::text);

-- Reference tables: the same for every signed-in user, read only.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['currencies', 'exchange_rates', 'spoken_language_variants'] LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('REVOKE ALL ON public.%I FROM anon, authenticated', t);
    EXECUTE format('GRANT SELECT ON public.%I TO authenticated', t);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (true)', t || '_read', t);
  END LOOP;
END
$$;
