export type Locale = "en" | "fr" | "ar" | "es";

export interface LocaleInfo {
  code: Locale;
  name: string;
  flag: string;
  isRtl: boolean;
}

// Switcher order; names and flags are fixed, not translated.
export const LOCALES: readonly LocaleInfo[] = [
  { code: "en", name: "English", flag: "🇬🇧", isRtl: false },
  { code: "fr", name: "Français", flag: "🇫🇷", isRtl: false },
  { code: "ar", name: "العربية", flag: "🇸🇦", isRtl: true },
  { code: "es", name: "Español", flag: "🇪🇸", isRtl: false },
];

export const DEFAULT_LOCALE: Locale = "en";

export function isLocale(value: string | undefined): value is Locale {
  return LOCALES.some((l) => l.code === value);
}

export function direction(locale: Locale): "rtl" | "ltr" {
  return locale === "ar" ? "rtl" : "ltr";
}

/** Puts the locale prefix in front of an app path; addresses with a scheme or host pass unchanged. */
export function localizePath(path: string, locale: Locale): string {
  if (!path.startsWith("/") || path.startsWith("//")) return path;
  const rest = path === "/" || path.startsWith("/?") ? path.slice(1) : path;
  return `/${locale}${rest}`;
}

/** The current path without its locale prefix ("/" when nothing remains). */
export function stripLocale(pathname: string, locale: Locale): string {
  const prefix = `/${locale}`;
  if (pathname === prefix) return "/";
  if (pathname.startsWith(`${prefix}/`)) return pathname.slice(prefix.length) || "/";
  return pathname;
}

/** Locale named by the first segment of a pathname, if any. */
export function localeOf(pathname: string): Locale | undefined {
  const first = pathname.split("/")[1];
  return isLocale(first) ? first : undefined;
}
