// The coded refusals of `ai-process`, shown in the user's language instead of the English
// text that comes beside them. A code the panel does not know falls back to that text.
import type { Locale } from "../../i18n/locales";
import { formatPercent } from "../../lib/intl";

export type ServiceErrorKey =
  | "languageNeedsService"
  | "languageNotRead"
  | "badForm"
  | "noAudio"
  | "unsupportedAudio"
  | "undecodableAudio"
  | "tooLong"
  | "tooLarge"
  | "recognitionUnavailable"
  | "serviceNoKey"
  | "serviceRefusedKey"
  | "serviceRateLimited"
  | "serviceBusy"
  | "serviceTimeout"
  | "serviceUnavailable"
  | "serviceRejected"
  | "serviceBadAnswer"
  | "speechPreparing"
  | "speechBusy"
  | "speechBusyMoment"
  | "speechTimeout"
  | "speechNoNetwork"
  | "speechUnavailable"
  | "speechNotConfigured";

/** A catalog message under `account.voiceExpense.serviceErrors`, with its arguments. */
export interface ServiceError {
  serviceKey: ServiceErrorKey;
  args?: Record<string, string | number>;
  /** The same recording is worth sending again as it is (the server was getting ready or busy). */
  canRetry?: boolean;
}

/** Codes that mean what one of the panel's own messages already says. */
export type SharedErrorKey = "auth" | "processing";

const BY_CODE: Record<string, ServiceErrorKey | SharedErrorKey> = {
  sign_in_required: "auth",
  internal: "processing",
  language_needs_service: "languageNeedsService",
  language_not_read: "languageNotRead",
  bad_form: "badForm",
  no_audio: "noAudio",
  unsupported_audio: "unsupportedAudio",
  undecodable_audio: "undecodableAudio",
  too_long: "tooLong",
  too_large: "tooLarge",
  recognition_unavailable: "recognitionUnavailable",
  service_no_key: "serviceNoKey",
  service_refused_key: "serviceRefusedKey",
  service_rate_limited: "serviceRateLimited",
  service_timeout: "serviceTimeout",
  service_unavailable: "serviceUnavailable",
  service_rejected: "serviceRejected",
  service_bad_answer: "serviceBadAnswer",
  speech_preparing: "speechPreparing",
  speech_busy: "speechBusy",
  speech_timeout: "speechTimeout",
  speech_unavailable: "speechUnavailable",
  speech_not_configured: "speechNotConfigured",
};

/** A wait in whole seconds from an answer's `retryAfter`, or null when it gives none usable. */
function secondsOf(wait: unknown): number | null {
  return typeof wait === "number" && Number.isFinite(wait) && wait > 0 ? Math.ceil(wait) : null;
}

/** The language's name in the UI's language ("français", "الفرنسية"), else the code itself. */
export function languageName(code: string, locale: Locale): string {
  try {
    return new Intl.DisplayNames([locale], { type: "language" }).of(code) ?? code;
  } catch {
    return code;
  }
}

/** The message for an error answer's `code` and members; null when the code is not one we know. */
export function errorForCode(
  fields: Record<string, unknown>,
  locale: Locale,
): ServiceError | { key: SharedErrorKey } | null {
  const code = fields.code;
  if (typeof code !== "string" || !Object.hasOwn(BY_CODE, code)) return null;
  const key = BY_CODE[code];
  if (key === undefined) return null;
  if (key === "auth" || key === "processing") return { key };
  if (key === "languageNotRead") {
    const language = typeof fields.language === "string" ? fields.language : "";
    return { serviceKey: key, args: { language: language === "" ? "?" : languageName(language, locale) } };
  }
  if (key === "languageNeedsService") {
    const language = typeof fields.language === "string" && fields.language !== "" ? fields.language : "";
    return language === ""
      ? { serviceKey: "recognitionUnavailable" }
      : { serviceKey: key, args: { language: languageName(language, locale) } };
  }
  if (key === "serviceRateLimited") {
    const seconds = secondsOf(fields.retryAfter);
    return seconds === null ? { serviceKey: "serviceBusy" } : { serviceKey: key, args: { seconds } };
  }
  if (key === "speechPreparing") {
    const progress = typeof fields.progress === "number" && Number.isFinite(fields.progress) ? fields.progress : 0;
    // Never "100 %" while the answer still says it is not ready.
    const percent = formatPercent(Math.min(Math.max(progress, 0), 0.99) * 100, locale);
    return { serviceKey: key, args: { percent }, canRetry: true };
  }
  if (key === "speechBusy") {
    const seconds = secondsOf(fields.retryAfter);
    return seconds === null
      ? { serviceKey: "speechBusyMoment", canRetry: true }
      : { serviceKey: key, args: { seconds }, canRetry: true };
  }
  if (key === "speechTimeout") return { serviceKey: key, canRetry: true };
  if (key === "speechUnavailable") {
    const offline = fields.reason === "no_network" || fields.reason === "offline_not_cached";
    return offline ? { serviceKey: "speechNoNetwork", canRetry: true } : { serviceKey: key };
  }
  return { serviceKey: key };
}
