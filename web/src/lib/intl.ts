// The one door to Intl for the views: every formatter is built here from a UI locale, so a page
// shows one numbering system throughout. Arabic pages use Latin digits: the product's typefaces
// set digits in Inter there, the amounts its users write (dirhams, Maghreb Arabic) use them, and
// every engine then agrees on the same glyphs.

const TAGS: Readonly<Record<string, string>> = {
  ar: "ar-u-nu-latn",
};

/** Whether a UI locale writes right to left. */
export function isRightToLeft(locale: string): boolean {
  return /^(ar|he|fa|ur)(-|$)/.test(locale);
}

/** Text set apart as its own direction (first strong isolate), e.g. "US$" inside Arabic. */
export function isolate(text: string): string {
  return `\u2068${text}\u2069`;
}

/** Text set apart inside a right-to-left page; other pages need no marks and get none. */
export function isolateIn(locale: string, text: string): string {
  return isRightToLeft(locale) ? isolate(text) : text;
}

/** The Intl locale tag for a UI locale ("ar" → "ar-u-nu-latn"); other tags pass unchanged. */
export function intlLocale(locale: string): string {
  return TAGS[locale] ?? locale;
}

// Building a formatter is far dearer than using one; tables and charts format thousands.
const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function cached<T>(cache: Map<string, T>, locale: string, options: object, make: (tag: string) => T): T {
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = cache.get(key);
  if (!format) {
    format = make(intlLocale(locale));
    cache.set(key, format);
  }
  return format;
}

export function numberFormat(locale: string, options: Intl.NumberFormatOptions = {}): Intl.NumberFormat {
  return cached(numberFormats, locale, options, (tag) => new Intl.NumberFormat(tag, options));
}

export function dateFormat(locale: string, options: Intl.DateTimeFormatOptions = {}): Intl.DateTimeFormat {
  return cached(dateFormats, locale, options, (tag) => new Intl.DateTimeFormat(tag, options));
}

/** A count or any plain figure in the locale's digits and grouping. */
export function formatNumber(value: number, locale: string, maximumFractionDigits = 0): string {
  return numberFormat(locale, { maximumFractionDigits, roundingMode: "halfExpand" }).format(value);
}

/**
 * A share given in percent (25 for a quarter), rounded half up to a whole percent, in the
 * locale's form ("25%", "25 %"); `signed` puts "+" before zero and rises. A fall that rounds
 * to nothing reads "0%", never "-0%".
 */
export function formatPercent(percent: number, locale: string, signed = false): string {
  const rounded = Math.round(percent) || 0;
  return numberFormat(locale, {
    style: "percent",
    maximumFractionDigits: 0,
    signDisplay: signed ? "always" : "auto",
  }).format(rounded / 100);
}
