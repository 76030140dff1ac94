/** Joins class names, skipping empty ones. */
export function cn(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

/** The focus ring every interactive element shows when reached by keyboard. */
export const FOCUS_RING =
  "outline-none focus-visible:ring-[3px] focus-visible:ring-zinc-500/50 dark:focus-visible:ring-zinc-400/60";

/** Text typed by users (names, addresses) keeps its own direction, cut at its own end, on the page's side. */
export const USER_TEXT = "truncate [unicode-bidi:plaintext] ltr:text-left rtl:text-right";
