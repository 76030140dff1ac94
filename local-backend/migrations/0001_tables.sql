-- Tables of the expense tracker. Plain PostgreSQL: applicable to a hosted project as is.

CREATE TABLE public.currencies (
  code text PRIMARY KEY CHECK (code ~ '^[A-Z]{3}$'),
  symbol text NOT NULL,
  display_name text NOT NULL,
  spoken_forms text[],
  is_popular boolean NOT NULL DEFAULT false
);

CREATE TABLE public.exchange_rates (
  currency_code text PRIMARY KEY REFERENCES public.currencies (code) ON DELETE CASCADE,
  rate_to_usd numeric NOT NULL CHECK (rate_to_usd > 0),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.spoken_language_variants (
  id text PRIMARY KEY,
  localized_name text NOT NULL,
  display_name text NOT NULL,
  provider text NOT NULL CHECK (provider IN ('groq_whisper', 'elevenlabs_scribe')),
  iso_language_code text NOT NULL,
  is_active boolean NOT NULL DEFAULT true,
  sort_order integer NOT NULL DEFAULT 0
);

CREATE TABLE public.expenses (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL DEFAULT (auth.uid())::text,
  amount numeric NOT NULL CHECK (amount > 0),
  currency text NOT NULL CHECK (currency ~ '^[A-Z]{3}$'),
  item text NOT NULL CHECK (btrim(item) <> ''),
  category_id text,
  wallet_id text,
  merchant text,
  note text,
  date date NOT NULL DEFAULT current_date,
  amount_usd numeric,
  rate_to_usd numeric,
  raw_transcript text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX expenses_user_date ON public.expenses (user_id, date DESC) WHERE deleted_at IS NULL;

CREATE TABLE public.categories (
  id text NOT NULL DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL DEFAULT (auth.uid())::text,
  name text NOT NULL CHECK (btrim(name) <> ''),
  icon text NOT NULL DEFAULT 'tag.fill',
  color_hex text NOT NULL DEFAULT '#007AFF' CHECK (color_hex ~ '^#[0-9A-Fa-f]{6}$'),
  description text,
  is_enabled boolean NOT NULL DEFAULT true,
  is_protected boolean NOT NULL DEFAULT false,
  sort_order integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, id)
);

CREATE TABLE public.wallets (
  id text NOT NULL DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL DEFAULT (auth.uid())::text,
  name text NOT NULL CHECK (btrim(name) <> ''),
  icon text NOT NULL DEFAULT 'wallet.bifold.fill',
  color_hex text NOT NULL DEFAULT '#34C759' CHECK (color_hex ~ '^#[0-9A-Fa-f]{6}$'),
  description text,
  is_enabled boolean NOT NULL DEFAULT true,
  is_protected boolean NOT NULL DEFAULT false,
  monthly_goal numeric CHECK (monthly_goal IS NULL OR monthly_goal >= 0),
  sort_order integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, id)
);

CREATE TABLE public.settings (
  user_id text PRIMARY KEY DEFAULT (auth.uid())::text,
  enabled_currencies text[] DEFAULT ARRAY['USD', 'EUR', 'MAD'],
  dictionary_words text[] DEFAULT '{}',
  spoken_language_variant_id text REFERENCES public.spoken_language_variants (id) ON DELETE SET NULL,
  transcription_language text DEFAULT 'auto',
  correction_patterns jsonb NOT NULL DEFAULT '[]',
  webhook_url text CHECK (webhook_url IS NULL OR webhook_url LIKE 'https://%'),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.debts (
  id text NOT NULL DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL DEFAULT (auth.uid())::text,
  amount numeric NOT NULL CHECK (amount > 0),
  currency text NOT NULL CHECK (currency ~ '^[A-Z]{3}$'),
  description text NOT NULL CHECK (btrim(description) <> ''),
  person text,
  direction text NOT NULL DEFAULT 'unspecified'
    CHECK (direction IN ('owed_by_me', 'owed_to_me', 'unspecified')),
  due_date date,
  is_settled boolean NOT NULL DEFAULT false,
  settled_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  PRIMARY KEY (id, user_id)
);

CREATE TABLE public.recurring_expenses (
  id text NOT NULL DEFAULT gen_random_uuid()::text,
  user_id text NOT NULL DEFAULT (auth.uid())::text,
  amount numeric NOT NULL CHECK (amount > 0),
  currency text NOT NULL CHECK (currency ~ '^[A-Z]{3}$'),
  item text NOT NULL CHECK (btrim(item) <> ''),
  category_id text NOT NULL,
  wallet_id text NOT NULL,
  merchant text,
  note text,
  frequency text NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
  day_of_month integer NOT NULL CHECK (day_of_month BETWEEN 1 AND 31),
  next_due_date date NOT NULL,
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  PRIMARY KEY (id, user_id)
);

CREATE TABLE public.user_profiles (
  user_id text PRIMARY KEY DEFAULT (auth.uid())::text,
  is_super_admin boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
