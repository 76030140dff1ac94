-- Every new account starts with a settings row, a profile, and default
-- categories and wallets (the ones with readable ids the client falls back to).

CREATE FUNCTION public.create_user_defaults() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = ''
AS $$
DECLARE
  uid text := NEW.id::text;
BEGIN
  INSERT INTO public.settings (user_id) VALUES (uid) ON CONFLICT DO NOTHING;
  INSERT INTO public.user_profiles (user_id) VALUES (uid) ON CONFLICT DO NOTHING;

  INSERT INTO public.categories (id, user_id, name, icon, color_hex, description, is_protected, sort_order)
  VALUES
    ('food', uid, 'Food & Dining', 'fork.knife', '#FF9500', 'Restaurants, cafes, takeaway and snacks', false, 0),
    ('groceries', uid, 'Groceries', 'cart.fill', '#34C759', 'Supermarket and market shopping', false, 1),
    ('transport', uid, 'Transport', 'car.fill', '#007AFF', 'Taxi, fuel, public transport, parking', false, 2),
    ('housing', uid, 'Housing & Bills', 'house.fill', '#5856D6', 'Rent, electricity, water, internet, phone', false, 3),
    ('shopping', uid, 'Shopping', 'bag.fill', '#AF52DE', 'Clothes, electronics and other purchases', false, 4),
    ('health', uid, 'Health', 'heart.fill', '#FF3B30', 'Pharmacy, doctor, insurance', false, 5),
    ('entertainment', uid, 'Entertainment', 'tv.fill', '#FF2D55', 'Cinema, streaming, games, outings', false, 6),
    ('other', uid, 'Other', 'tag.fill', '#8E8E93', 'Anything that fits no other category', true, 7)
  ON CONFLICT DO NOTHING;

  INSERT INTO public.wallets (id, user_id, name, icon, color_hex, description, is_protected, sort_order)
  VALUES
    ('personal', uid, 'Personal', 'wallet.bifold.fill', '#34C759', 'Everyday personal spending', true, 0),
    ('business', uid, 'Business', 'briefcase.fill', '#007AFF', 'Work and business expenses', false, 1)
  ON CONFLICT DO NOTHING;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.create_user_defaults() FROM PUBLIC;

CREATE TRIGGER create_user_defaults AFTER INSERT ON auth.users
  FOR EACH ROW EXECUTE FUNCTION public.create_user_defaults();
