// The rates a save converts with. A save never goes out on rates that are still loading or
// failed to load: that would store no dollar value for good, even for a currency that has one.
import type { QueryCache } from "../backend/cache";
import { QUERIES } from "../backend/queries";
import { rateLookup, type RateLookup } from "../lib/money";

/** The rate lookup once the rates read has answered (read again when stale or failed); null when it failed. */
export async function ratesForSave(cache: QueryCache): Promise<RateLookup | null> {
  const read = await cache.fetch(QUERIES.exchangeRates);
  return read.status === "success" ? rateLookup(read.data) : null;
}
