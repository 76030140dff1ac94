-- A demo account (demo@example.com, signed in through the local mailbox) with
-- four months of expenses, some debts and recurring payments. Applied once:
-- an account that already has expenses is left as it is.
DO $$
DECLARE
  uid uuid;
BEGIN
  SELECT id INTO uid FROM auth.users WHERE lower(email) = 'demo@example.com';
  IF uid IS NULL THEN
    INSERT INTO auth.users (email, raw_app_meta_data, raw_user_meta_data, email_confirmed_at)
    VALUES ('demo@example.com', '{"provider": "email", "providers": ["email"]}',
            '{"name": "Demo User", "full_name": "Demo User"}', now())
    RETURNING id INTO uid;
  END IF;
  IF EXISTS (SELECT FROM public.expenses WHERE user_id = uid::text) THEN
    RETURN;
  END IF;

  -- Up to two expenses a day, picked from a small catalogue by day and slot so
  -- every run produces the same data.
  WITH catalogue (n, item, category_id, wallet_id, merchant, base, currency) AS (
    VALUES
      (0, 'Coffee', 'food', 'personal', 'Café Clock', 18, 'MAD'),
      (1, 'Taxi to work', 'transport', 'personal', NULL, 35, 'MAD'),
      (2, 'Groceries', 'groceries', 'personal', 'Marjane', 420, 'MAD'),
      (3, 'Lunch with a client', 'food', 'business', 'Le Petit Rocher', 260, 'MAD'),
      (4, 'Train ticket', 'transport', 'business', 'ONCF', 190, 'MAD'),
      (5, 'Pharmacy', 'health', 'personal', 'Pharmacie Atlas', 95, 'MAD'),
      (6, 'Cinema', 'entertainment', 'personal', 'Pathé', 70, 'MAD'),
      (7, 'Fuel', 'transport', 'personal', 'Afriquia', 400, 'MAD'),
      (8, 'Books', 'shopping', 'personal', 'Librairie des Colonnes', 150, 'MAD'),
      (9, 'Hotel night', 'housing', 'business', 'Ibis', 85, 'EUR'),
      (10, 'Dinner', 'food', 'personal', NULL, 240, 'MAD'),
      (11, 'Phone top-up', 'housing', 'personal', 'Maroc Telecom', 100, 'MAD'),
      (12, 'Headphones', 'shopping', 'personal', 'Electroplanet', 60, 'USD'),
      (13, 'Bakery', 'food', 'personal', 'Paul', 25, 'MAD'),
      (14, 'Parking', 'transport', 'business', NULL, 20, 'MAD'),
      (15, 'Gym', 'health', 'personal', 'City Club', 30, 'EUR')
  ),
  picks AS (
    SELECT (current_date - i) AS day, c.*, round(c.base * (0.8 + ((i * 13 + slot * 29) % 40) / 100.0), 2) AS amount
      FROM generate_series(0, 120) AS i
     CROSS JOIN generate_series(0, 1) AS slot
      JOIN catalogue c ON c.n = (i * 7 + slot * 5) % 16
     WHERE (i + slot) % 3 <> 0
  )
  INSERT INTO public.expenses (user_id, amount, currency, item, category_id, wallet_id, merchant, date, amount_usd, rate_to_usd)
  SELECT uid::text, p.amount, p.currency, p.item, p.category_id, p.wallet_id, p.merchant, p.day,
         round(p.amount / r.rate_to_usd, 2), r.rate_to_usd
    FROM picks p LEFT JOIN public.exchange_rates r ON r.currency_code = p.currency;

  INSERT INTO public.debts (id, user_id, amount, currency, description, person, direction, due_date, is_settled, settled_at)
  VALUES
    ('demo-debt-1', uid::text, 300, 'MAD', 'Concert tickets', 'Yasmine', 'owed_to_me', current_date + 10, false, NULL),
    ('demo-debt-2', uid::text, 50, 'EUR', 'Shared taxi in Lisbon', 'Marc', 'owed_by_me', NULL, false, NULL),
    ('demo-debt-3', uid::text, 1200, 'MAD', 'Loan for the new laptop', 'Karim', 'owed_by_me', current_date + 45, false, NULL),
    ('demo-debt-4', uid::text, 80, 'USD', 'Birthday present', 'Sara', 'owed_to_me', current_date - 20, true, now() - interval '15 days');

  INSERT INTO public.recurring_expenses
    (id, user_id, amount, currency, item, category_id, wallet_id, merchant, frequency, day_of_month, next_due_date, is_active)
  VALUES
    ('demo-recurring-1', uid::text, 4500, 'MAD', 'Rent', 'housing', 'personal', 'Landlord', 'monthly', 1,
     (date_trunc('month', current_date) + interval '1 month')::date, true),
    ('demo-recurring-2', uid::text, 249, 'MAD', 'Internet', 'housing', 'personal', 'Maroc Telecom', 'monthly', 15,
     (date_trunc('month', current_date) + interval '1 month 14 days')::date, true),
    ('demo-recurring-3', uid::text, 13.99, 'EUR', 'Music streaming', 'entertainment', 'personal', 'Spotify', 'monthly', 7,
     (date_trunc('month', current_date) + interval '1 month 6 days')::date, true),
    ('demo-recurring-4', uid::text, 99, 'USD', 'Cloud storage', 'shopping', 'business', 'Dropbox', 'yearly', 20,
     (date_trunc('year', current_date) + interval '1 year 19 days')::date, false);
END
$$;
