// Which currencies a person works with when they chose none.

/** Offered where there is no settings row or it never held a list. */
export const FALLBACK_CURRENCIES: readonly string[] = ["USD", "EUR", "MAD"];

/** Saved in when a stored list is empty and nothing else was chosen. */
export const DEFAULT_CURRENCY = "USD";

type CurrencySettings = { enabled_currencies: readonly string[] | null } | null | undefined;

/**
 * The user's enabled codes in their order; the fallback list without a settings row or a
 * stored list. A stored empty list stays empty unless `emptyMeansFallback` (the voice panel,
 * which needs something to detect into).
 */
export function enabledCurrencies(settings: CurrencySettings, emptyMeansFallback = false): readonly string[] {
  const stored = settings?.enabled_currencies;
  if (!stored) return FALLBACK_CURRENCIES;
  return stored.length === 0 && emptyMeansFallback ? FALLBACK_CURRENCIES : stored;
}

/** The code a new entry starts in: the list's first, else the default. */
export function firstCurrency(list: readonly string[]): string {
  return list[0] ?? DEFAULT_CURRENCY;
}
