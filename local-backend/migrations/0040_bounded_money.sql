-- Money is bounded when written. An unbounded numeric takes 131,072 digits, and such an amount
-- overflowed every later computation with it (its dollar value, the due job's postings), so
-- one row stopped the due job for every user after it. Amounts stay below a trillion with at
-- most 4 decimal places (the most any currency has); computed dollar values and rates keep
-- their precision but not absurd sizes. Rows written before this are not touched: an update
-- that leaves their amount as it is still goes through, so they can be edited or deleted.
CREATE FUNCTION public.refuse_unbounded_money() RETURNS trigger
  LANGUAGE plpgsql SET search_path = '' AS $$
DECLARE
  written jsonb := to_jsonb(NEW);
  previous jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  money_column text;
  amount numeric;
  below numeric;
  decimals integer;
BEGIN
  -- The trigger's arguments: column, exclusive upper bound of its size, decimal places; repeated.
  FOR i IN 0 .. TG_NARGS / 3 - 1 LOOP
    money_column := TG_ARGV[3 * i];
    below := TG_ARGV[3 * i + 1]::numeric;
    decimals := TG_ARGV[3 * i + 2]::integer;
    CONTINUE WHEN written ->> money_column IS NULL
      OR (previous IS NOT NULL AND previous -> money_column = written -> money_column);
    amount := (written ->> money_column)::numeric;
    IF abs(amount) >= below OR scale(amount) > decimals THEN
      RAISE EXCEPTION USING ERRCODE = '22003',
        MESSAGE = format('%s is out of range', money_column),
        DETAIL = format('%s must be below %s with at most %s decimal places', money_column,
                        trim(to_char(below, '9,999,999,999,999,999,999')), decimals),
        HINT = 'Check the amount: it is larger or more precise than any amount of money.';
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

CREATE TRIGGER bounded_money BEFORE INSERT OR UPDATE ON public.expenses
  FOR EACH ROW EXECUTE FUNCTION public.refuse_unbounded_money(
    'amount', '1000000000000', '4', 'amount_usd', '1000000000000000000', '40',
    'rate_to_usd', '1000000000000', '40');
CREATE TRIGGER bounded_money BEFORE INSERT OR UPDATE ON public.debts
  FOR EACH ROW EXECUTE FUNCTION public.refuse_unbounded_money('amount', '1000000000000', '4');
CREATE TRIGGER bounded_money BEFORE INSERT OR UPDATE ON public.recurring_expenses
  FOR EACH ROW EXECUTE FUNCTION public.refuse_unbounded_money('amount', '1000000000000', '4');
CREATE TRIGGER bounded_money BEFORE INSERT OR UPDATE ON public.wallets
  FOR EACH ROW EXECUTE FUNCTION public.refuse_unbounded_money('monthly_goal', '1000000000000', '4');
