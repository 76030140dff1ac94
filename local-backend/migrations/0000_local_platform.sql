-- Local stand-in for what a hosted project already provides: the request roles,
-- the auth schema with its users, sessions and one-time tokens, and auth.uid().
-- Only the files after this one are meant for a hosted project.

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'anon') THEN
    CREATE ROLE anon NOLOGIN NOINHERIT;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'authenticated') THEN
    CREATE ROLE authenticated NOLOGIN NOINHERIT;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'auth_admin') THEN
    CREATE ROLE auth_admin NOLOGIN NOINHERIT;
  END IF;
  -- The gateway logs in as this role; it holds no privileges of its own and
  -- must switch to one of the roles above inside each transaction.
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'authenticator') THEN
    CREATE ROLE authenticator LOGIN NOINHERIT;
  END IF;
END
$$;

GRANT anon, authenticated, auth_admin TO authenticator;

CREATE SCHEMA auth AUTHORIZATION auth_admin;
GRANT USAGE ON SCHEMA auth TO anon, authenticated;

CREATE TABLE auth.users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email text NOT NULL,
  raw_user_meta_data jsonb NOT NULL DEFAULT '{}',
  raw_app_meta_data jsonb NOT NULL DEFAULT '{}',
  email_confirmed_at timestamptz,
  last_sign_in_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX users_email_key ON auth.users (lower(email));

CREATE TABLE auth.sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  ended_at timestamptz
);
CREATE INDEX sessions_user ON auth.sessions (user_id);

-- Tokens are kept only as SHA-256 digests, so a copy of the table signs no one in.
CREATE TABLE auth.refresh_tokens (
  token_hash text PRIMARY KEY,
  session_id uuid NOT NULL REFERENCES auth.sessions (id) ON DELETE CASCADE,
  parent_hash text,
  created_at timestamptz NOT NULL DEFAULT now(),
  revoked_at timestamptz
);

-- One PKCE sign-in under way: started by authorize or otp, given a user and a
-- code once the user confirms, spent by the code exchange.
CREATE TABLE auth.flow_states (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  provider text NOT NULL,
  code_challenge text NOT NULL,
  code_challenge_method text NOT NULL,
  redirect_to text NOT NULL,
  user_id uuid REFERENCES auth.users (id) ON DELETE CASCADE,
  auth_code_hash text UNIQUE,
  code_issued_at timestamptz,
  used_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE auth.one_time_tokens (
  token_hash text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  token_type text NOT NULL,
  redirect_to text NOT NULL,
  flow_state_id uuid REFERENCES auth.flow_states (id) ON DELETE SET NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  used_at timestamptz
);

-- Messages the service would have e-mailed; shown by the local mailbox pages.
CREATE TABLE auth.mailbox (
  id bigserial PRIMARY KEY,
  to_email text NOT NULL,
  subject text NOT NULL,
  body_html text NOT NULL,
  link text NOT NULL,
  token_hash text NOT NULL,
  token_type text NOT NULL,
  redirect_to text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);

ALTER TABLE auth.users OWNER TO auth_admin;
ALTER TABLE auth.sessions OWNER TO auth_admin;
ALTER TABLE auth.refresh_tokens OWNER TO auth_admin;
ALTER TABLE auth.flow_states OWNER TO auth_admin;
ALTER TABLE auth.one_time_tokens OWNER TO auth_admin;
ALTER TABLE auth.mailbox OWNER TO auth_admin;

-- The signed-in user's id from the claims the gateway set for this transaction.
CREATE FUNCTION auth.uid() RETURNS uuid
  LANGUAGE sql STABLE
  AS $$ SELECT (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub')::uuid $$;
GRANT EXECUTE ON FUNCTION auth.uid() TO anon, authenticated, auth_admin;
