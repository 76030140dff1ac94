// Which currencies the panel detects into and offers, and which one it falls back to.
import type { Currency, UserSettings } from "../../backend/rows";
import { enabledCurrencies, firstCurrency } from "../../expense/currencies";
import type { OfferedCurrency } from "./types";

/**
 * The `currencies` rows among the user's enabled codes, in the rows' own order (by code). When
 * none of the codes has a row, a plain record per enabled code stands in, in enabled order.
 */
export function offeredCurrencies(settings: UserSettings | null, rows: readonly Currency[]): OfferedCurrency[] {
  // The panel needs something to detect into, so an empty list offers the fallback too.
  const enabled = enabledCurrencies(settings, true);
  const wanted = new Set(enabled);
  const matching = rows.filter((row) => wanted.has(row.code));
  if (matching.length > 0) {
    return matching.map((row) => ({
      code: row.code,
      symbol: row.symbol,
      display_name: row.display_name,
      spoken_forms: row.spoken_forms ?? [row.code.toLowerCase()],
      is_popular: row.is_popular ?? false,
    }));
  }
  return enabled.map((code) => ({
    code,
    symbol: code,
    display_name: code,
    spoken_forms: [code.toLowerCase()],
    is_popular: false,
  }));
}

export function defaultCurrency(offered: readonly OfferedCurrency[]): string {
  return firstCurrency(offered.map((currency) => currency.code));
}
