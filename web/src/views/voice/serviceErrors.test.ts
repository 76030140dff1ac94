import { describe, expect, it } from "vitest";
import ar from "../../i18n/messages/ar.json";
import en from "../../i18n/messages/en.json";
import es from "../../i18n/messages/es.json";
import fr from "../../i18n/messages/fr.json";
import type { Locale } from "../../i18n/locales";
import { createTranslator, type Messages } from "../../i18n/translator";
import { errorForCode } from "./serviceErrors";

const CATALOGS: Record<Locale, Messages> = { en, fr, es, ar };

/** What the panel shows for an error answer, as VoiceExpenseRecorder renders it. */
function shown(fields: Record<string, unknown>, locale: Locale): string | null {
  const t = createTranslator(CATALOGS[locale], locale, "account.voiceExpense");
  const error = errorForCode(fields, locale);
  if (!error) return null;
  return "key" in error ? t(`errors.${error.key}`) : t(`serviceErrors.${error.serviceKey}`, error.args);
}

// Every code ai-process answers.
const CODES = [
  "sign_in_required",
  "internal",
  "bad_form",
  "no_audio",
  "unsupported_audio",
  "undecodable_audio",
  "too_long",
  "too_large",
  "recognition_unavailable",
  "language_needs_service",
  "language_not_read",
  "service_no_key",
  "service_refused_key",
  "service_rate_limited",
  "service_timeout",
  "service_unavailable",
  "service_rejected",
  "service_bad_answer",
  "speech_preparing",
  "speech_busy",
  "speech_timeout",
  "speech_unavailable",
  "speech_not_configured",
];

describe("coded refusals of ai-process", () => {
  it.each(["en", "fr", "es", "ar"] as Locale[])("each code has its own text in %s", (locale) => {
    const texts = CODES.map((code) => shown({ code, error: "English text", language: "fr", retryAfter: 5 }, locale));
    for (const text of texts) {
      expect(text).not.toBeNull();
      expect(text).not.toMatch(/account\.voiceExpense|English text|\{/);
    }
    expect(new Set(texts).size).toBe(CODES.length);
  });

  it("names the refused language in the user's language and points to the pencil button", () => {
    const cases: [Locale, string, RegExp][] = [
      ["en", "fr", /^Speech in French needs a transcription service.*pencil button/],
      ["fr", "fr", /^La saisie vocale en français nécessite un service de transcription.*bouton crayon/],
      ["es", "ar", /^El dictado en árabe necesita un servicio de transcripción.*lápiz/],
      ["ar", "es", /باللغة الإسبانية.*بزر القلم/],
    ];
    for (const [locale, language, expected] of cases) {
      expect(shown({ code: "language_needs_service", error: "x", language }, locale)).toMatch(expected);
    }
  });

  it("names the language Quibra does not read and points to Settings", () => {
    const cases: [Locale, RegExp][] = [
      ["en", /Dutch.*Settings/],
      ["fr", /néerlandais.*Paramètres/],
      ["es", /neerlandés.*Ajustes/],
      ["ar", /الهولندية.*الإعدادات/],
    ];
    for (const [locale, expected] of cases) {
      expect(shown({ code: "language_not_read", error: "x", language: "nl" }, locale)).toMatch(expected);
    }
  });

  it("gives the service's wait when it has one, and a plain retry hint otherwise", () => {
    expect(shown({ code: "service_rate_limited", retryAfter: 20 }, "en")).toBe(
      "The transcription service is busy. Try again in 20 s.",
    );
    expect(shown({ code: "service_rate_limited", retryAfter: 2.2 }, "fr")).toContain("3 s");
    for (const retryAfter of [undefined, -1, 0, "20", Number.NaN]) {
      expect(shown({ code: "service_rate_limited", retryAfter }, "en")).toBe(
        "The transcription service is busy. Try again in a moment.",
      );
    }
  });

  it("shows how far the speech model is prepared, as the user's language writes percents, and never as done", () => {
    const cases: [Locale, unknown, RegExp][] = [
      ["en", 0.42, /\(42%\)/],
      ["fr", 0.42, /\(42\s%\)/],
      ["es", 0.05, /\(5\s%\)/],
      ["ar", 0.42, /42/],
      ["en", 1, /\(99%\)/],
      ["en", -3, /\(0%\)/],
      ["en", "half", /\(0%\)/],
      ["en", undefined, /\(0%\)/],
    ];
    for (const [locale, progress, expected] of cases) {
      expect(shown({ code: "speech_preparing", progress, retryAfter: 3 }, locale)).toMatch(expected);
    }
  });

  it("offers to send the same recording again only where that can help", () => {
    const cases: [Record<string, unknown>, boolean][] = [
      [{ code: "speech_preparing", progress: 0.5 }, true],
      [{ code: "speech_busy", retryAfter: 4 }, true],
      [{ code: "speech_busy" }, true],
      [{ code: "speech_timeout" }, true],
      [{ code: "speech_unavailable", reason: "no_network" }, true],
      [{ code: "speech_unavailable", reason: "not_whisper" }, false],
      [{ code: "speech_not_configured" }, false],
      [{ code: "undecodable_audio" }, false],
    ];
    for (const [fields, canRetry] of cases) {
      const error = errorForCode(fields, "en");
      expect(error !== null && "canRetry" in error && error.canRetry === true, JSON.stringify(fields)).toBe(canRetry);
    }
    expect(shown({ code: "speech_unavailable", reason: "offline_not_cached" }, "en")).toMatch(/offline/);
    expect(shown({ code: "speech_busy", retryAfter: 3.5 }, "en")).toMatch(/in 4 s/);
  });

  it("leaves unknown, missing and inherited codes to the answer's own text", () => {
    for (const code of ["brand_new_code", undefined, 42, "toString", "__proto__"]) {
      expect(errorForCode({ code, error: "x" }, "en")).toBeNull();
    }
  });
});
