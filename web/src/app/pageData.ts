import type { Locale } from "../i18n/locales";
import type { Messages } from "../i18n/translator";

/** What the pre-renderer embeds in each page and writes beside it as index.txt. */
export interface PageData {
  /** Null on pages outside the locale tree. */
  locale: Locale | null;
  /** The page's own locale catalog; never another locale's. */
  messages: Messages | null;
}

export const PAGE_DATA_ID = "__QUIBRA_DATA__";

/** Serialised so that no catalog text can close the script element early. */
export function serializePageData(data: PageData): string {
  return JSON.stringify(data).replace(/</g, "\\u003c");
}
