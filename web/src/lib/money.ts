import { isolate, isRightToLeft, numberFormat } from "./intl";

// Conversion of expenses into one currency and the texts money is written in. Every view that
// sums or shows an amount goes through here, so that figures agree to the cent everywhere.

export interface RateRow {
  currency_code: string;
  rate_to_usd: number | string;
}

/** Currency code to the number of its units that make one US dollar. */
export type RateLookup = ReadonlyMap<string, number>;

export interface ConvertibleExpense {
  amount: number | string;
  currency: string;
  amount_usd: number | string | null;
}

export interface MainCurrency {
  code: string;
  rate: number;
}

/** The rate rows as a map; a code listed twice takes its later row. */
export function rateLookup(rows: readonly RateRow[] | null | undefined): RateLookup {
  const lookup = new Map<string, number>();
  for (const row of rows ?? []) lookup.set(row.currency_code, Number(row.rate_to_usd));
  return lookup;
}

/** The currency every total is shown in, with its rate (1 when no rate is known). */
export function mainCurrency(
  settings: { enabled_currencies: readonly string[] | null } | null | undefined,
  lookup: RateLookup,
): MainCurrency {
  const code = settings?.enabled_currencies?.[0] ?? "USD";
  return { code, rate: lookup.get(code) ?? 1 };
}

/** Home's conversion: the stored dollar value (else the amount as it stands) at the main rate. */
export function listConversion(expense: ConvertibleExpense, mainRate: number): number {
  const base = expense.amount_usd ?? expense.amount;
  return Number(base) * mainRate;
}

/** The statistics' conversion: dollar value, else own amount in the main currency, else by rate. */
export function dashboardConversion(expense: ConvertibleExpense, main: MainCurrency, lookup: RateLookup): number {
  if (expense.amount_usd !== null && expense.amount_usd !== undefined) {
    return Number(expense.amount_usd) * main.rate;
  }
  const amount = Number(expense.amount);
  if (expense.currency === main.code) return amount;
  const rate = lookup.get(expense.currency);
  if (rate !== undefined && rate !== 0) return (amount / rate) * main.rate;
  return amount;
}

/**
 * The locale's currency text with exactly `decimals` fraction digits, half away from zero;
 * without `decimals`, the currency's own minor unit.
 */
export function formatMoney(value: number, code: string, locale: string, decimals?: number): string {
  const digits = decimals === undefined ? {} : { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
  try {
    const format = numberFormat(locale, { style: "currency", currency: code, roundingMode: "halfExpand", ...digits });
    if (!isRightToLeft(locale)) return format.format(value);
    // Inside right-to-left text a Latin symbol's "$" would run to the other side ("$US").
    return format
      .formatToParts(value)
      .map((part) => (part.type === "currency" ? isolate(part.value) : part.value))
      .join("");
  } catch {
    // A stored code that is not a well-formed currency still shows its figure.
    const figure = numberFormat(locale, { roundingMode: "halfExpand", ...digits }).format(value);
    return `${figure} ${isRightToLeft(locale) ? isolate(code) : code}`;
  }
}

/** Two decimals after a point, no grouping in any locale, then the code: "12.50 EUR". */
export function plainAmount(value: number | string, code: string): string {
  const text = numberFormat("en-US", {
    useGrouping: false,
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
    roundingMode: "halfExpand",
  }).format(Number(value));
  return `${text} ${code}`;
}

/** Rounded half up to a whole number with the locale's digit grouping (the ring's centre). */
export function wholeNumber(value: number, locale: string): string {
  return numberFormat(locale, { maximumFractionDigits: 0 }).format(Math.round(value));
}

/** The export summary's total: at most two decimals in the locale's format, then the code. */
export function exportSummary(total: number, code: string, locale: string): string {
  return `${numberFormat(locale, { maximumFractionDigits: 2, roundingMode: "halfExpand" }).format(total)} ${code}`;
}

/** Chart tooltips: the value in the locale's number format, at most three decimals; 0 shows nothing. */
export function tooltipNumber(value: number, locale: string): string {
  if (value === 0) return "";
  return numberFormat(locale, { maximumFractionDigits: 3 }).format(value);
}

/**
 * Rounds half up (towards +infinity) to `decimals` digits as the number is written, so that
 * 1.005 gives 1.01 rather than the 1.00 of its binary value.
 */
export function roundHalfUp(value: number, decimals: number): number {
  if (!Number.isFinite(value) || Math.abs(value) >= 1e15) return value;
  if (/e/i.test(String(value))) {
    return Math.round(value * 10 ** decimals) / 10 ** decimals;
  }
  const shifted = Math.round(Number(`${value}e${decimals}`));
  return Number(`${shifted}e-${decimals}`);
}

/**
 * A stored number as the shortest plain decimal text that reads back as the same double:
 * 12.345, 0.0000001, never 1e-7.
 */
export function plainDecimal(value: number | string): string {
  const text = String(Number(value));
  if (!text.includes("e")) return text;
  const match = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, lead, rest = "", exponent] = match;
  const digits = lead! + rest;
  const point = 1 + Number(exponent);
  if (point <= 0) return `${sign}0.${"0".repeat(-point)}${digits}`;
  if (point >= digits.length) {
    return `${sign}${digits}${"0".repeat(point - digits.length)}`;
  }
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}

/** The backend keeps amounts below a trillion with at most four decimal places (the most any currency has). */
export const AMOUNT_LIMIT = 1e12;
export const AMOUNT_DECIMALS = 4;

/** Whether the backend keeps this amount as it is, rather than refusing it. */
export function isStorableAmount(amount: number): boolean {
  if (!Number.isFinite(amount) || Math.abs(amount) >= AMOUNT_LIMIT) return false;
  const decimals = plainDecimal(amount).split(".")[1] ?? "";
  return decimals.length <= AMOUNT_DECIMALS;
}

/** Typed amount text a form may save: a number above zero that the backend keeps. */
export function isPositiveAmount(text: string): boolean {
  const amount = Number(text);
  return text.trim() !== "" && amount > 0 && isStorableAmount(amount);
}
