-- A rate for every offered currency that had none, so that no amount is counted unconverted.
-- Units of each currency that one US dollar buys, dated spring 2024 like the rates before:
-- currencies pegged by their issuers follow the peg (to the dollar, or to the euro, pound,
-- rand, rupee or Hong Kong dollar at the rates already stored); the others are approximate
-- mid-market figures of March-April 2024, for local development only (see README).
INSERT INTO public.exchange_rates (currency_code, rate_to_usd) VALUES
  -- pegged to the US dollar
  ('ANG', 1.79), ('AWG', 1.79), ('AZN', 1.7), ('BBD', 2), ('BMD', 1), ('BOB', 6.91),
  ('BSD', 1), ('BZD', 2), ('CUP', 24), ('DJF', 177.721), ('ERN', 15), ('KYD', 0.8333),
  ('PAB', 1), ('SVC', 8.75), ('XCD', 2.7),
  -- pegged to the euro (0.92 per dollar)
  ('BAM', 1.7994), ('CVE', 101.444), ('KMF', 452.61), ('STN', 22.54), ('XPF', 109.79),
  -- pegged to the pound, the rand, the Indian rupee, the Singapore and Hong Kong dollars
  ('FKP', 0.79), ('GIP', 0.79), ('SHP', 0.79), ('LSL', 18.7), ('NAD', 18.7), ('SZL', 18.7),
  ('BTN', 83.4), ('NPR', 133.44), ('BND', 1.35), ('MOP', 8.05),
  -- floating, approximate
  ('AFN', 71.5), ('ALL', 94.5), ('AMD', 390), ('AOA', 835), ('BIF', 2860), ('BWP', 13.7),
  ('BYN', 3.27), ('CDF', 2780), ('CRC', 505), ('DOP', 59), ('ETB', 56.9), ('FJD', 2.26),
  ('GMD', 67.8), ('GNF', 8600), ('GTQ', 7.8), ('GYD', 209), ('HNL', 24.7), ('HTG', 132.5),
  ('IQD', 1310), ('IRR', 42000), ('JMD', 154), ('KGS', 89.4), ('KHR', 4050), ('KPW', 900),
  ('LAK', 21000), ('LRD', 192), ('MDL', 17.7), ('MGA', 4400), ('MKD', 56.7), ('MMK', 2100),
  ('MNT', 3390), ('MUR', 46.2), ('MVR', 15.4), ('MWK', 1750), ('MZN', 63.9), ('NIO', 36.8),
  ('PGK', 3.8), ('PYG', 7350), ('RWF', 1290), ('SBD', 8.45), ('SCR', 13.6), ('SDG', 600),
  ('SLE', 22.5), ('SOS', 571), ('SRD', 35), ('SSP', 1100), ('SYP', 13000), ('TJS', 10.95),
  ('TMT', 3.5), ('TOP', 2.36), ('TTD', 6.78), ('TZS', 2560), ('UGX', 3880), ('UYU', 38.5),
  ('UZS', 12600), ('VES', 36.3), ('VUV', 119), ('WST', 2.73), ('YER', 250), ('ZMW', 25.5)
ON CONFLICT (currency_code) DO UPDATE SET rate_to_usd = EXCLUDED.rate_to_usd, updated_at = now();
