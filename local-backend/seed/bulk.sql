-- Gives the demo account exactly :expenses generated expenses (ids "demo-bulk-N") beside its
-- regular sample data, spread evenly over the five years up to today and over its categories,
-- wallets and currencies, so that Home and Stats can be tried at scale. Running it again
-- replaces the generated rows; the same count always yields the same rows.
\set ON_ERROR_STOP 1
BEGIN;
CREATE TEMP TABLE bulk_owner ON COMMIT DROP AS
  SELECT id::text AS uid FROM auth.users WHERE lower(email) = 'demo@example.com';
DELETE FROM public.expenses
 WHERE user_id = (SELECT uid FROM bulk_owner) AND id LIKE 'demo-bulk-%';
WITH catalogue (n, item, category_id, merchant) AS (
  VALUES
    (0, 'Coffee', 'food', 'Café Clock'),
    (1, 'Taxi', 'transport', NULL),
    (2, 'Groceries', 'groceries', 'Marjane'),
    (3, 'Lunch', 'food', 'Le Petit Rocher'),
    (4, 'Train ticket', 'transport', 'ONCF'),
    (5, 'Pharmacy', 'health', 'Pharmacie Atlas'),
    (6, 'Cinema', 'entertainment', 'Pathé'),
    (7, 'Fuel', 'transport', 'Afriquia'),
    (8, 'Books', 'shopping', NULL),
    (9, 'Electricity', 'housing', 'ONEE'),
    (10, 'Gift', 'other', NULL),
    (11, 'Something else', NULL, NULL)
),
money (n, currency) AS (
  VALUES (0, 'MAD'), (1, 'MAD'), (2, 'MAD'), (3, 'EUR'), (4, 'USD'), (5, 'MAD'), (6, 'GBP')
),
picks AS (
  SELECT i,
         current_date - ((i::bigint * 1826) / greatest(:expenses, 1))::int AS day,
         (i * 7) % 12 AS item_n,
         (i * 5) % 7 AS money_n,
         CASE WHEN i % 3 = 0 THEN 'business' ELSE 'personal' END AS wallet_id,
         round((5 + ((i * 7919) % 49500) / 100.0)::numeric, 2) AS amount
    FROM generate_series(0, :expenses - 1) AS i
)
INSERT INTO public.expenses
  (id, user_id, amount, currency, item, category_id, wallet_id, merchant, date, amount_usd, rate_to_usd)
SELECT 'demo-bulk-' || p.i, (SELECT uid FROM bulk_owner), p.amount, m.currency, c.item,
       c.category_id, p.wallet_id, c.merchant, p.day,
       round(p.amount / r.rate_to_usd, 2), r.rate_to_usd
  FROM picks p
  JOIN catalogue c ON c.n = p.item_n
  JOIN money m ON m.n = p.money_n
  LEFT JOIN public.exchange_rates r ON r.currency_code = m.currency;
COMMIT;
