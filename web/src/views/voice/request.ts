// The multipart body of the `ai-process` request: parts in a fixed order, JSON parts compact
// with their keys in a fixed order.
import type { SpokenLanguageVariant, UserSettings } from "../../backend/rows";
import type { Locale } from "../../i18n/locales";
import { recordingFile } from "./recordingFile";
import type { OfferedCurrency, VoiceReviewItem } from "./types";

interface Described {
  id: string;
  name: string;
  description: string | null;
}

export interface ProcessRequestInput {
  recording: Blob;
  /** The recording's format as the recorder reported it; may be empty. */
  format: string;
  provider: string;
  language: string;
  wallets: readonly Described[];
  categories: readonly Described[];
  offered: readonly OfferedCurrency[];
  settings: UserSettings | null;
  locale: Locale;
  /** Present for a spoken correction: what is under review, manual edits included. */
  correction?: { transcript: string; items: readonly VoiceReviewItem[] };
}

export interface VoiceLanguage {
  provider: string;
  language: string;
}

/** The transcription provider and language, a chosen spoken-language variant taking precedence. */
export function voiceLanguage(
  settings: UserSettings | null,
  variant: Pick<SpokenLanguageVariant, "provider" | "iso_language_code"> | null,
): VoiceLanguage {
  if (settings?.spoken_language_variant_id && variant) {
    return { provider: variant.provider, language: variant.iso_language_code };
  }
  return { provider: "groq_whisper", language: settings?.transcription_language ?? "auto" };
}

function orNull(value: string | null | undefined): string | null {
  return value ? value : null;
}

function amountNumber(text: string): number {
  const value = Number(text.trim());
  return text.trim() !== "" && Number.isFinite(value) ? value : 0;
}

function currentExpenses(items: readonly VoiceReviewItem[], wallets: readonly Described[]): unknown[] {
  return items.map((item) => ({
    amount: amountNumber(item.amount),
    currency: item.currency,
    item: item.item,
    category: item.categoryId,
    wallet: wallets.find((wallet) => wallet.id === item.walletId)?.name ?? item.walletId,
    merchant: orNull(item.merchant),
    note: orNull(item.note),
    date: item.date,
    is_recurring: item.isRecurring,
    frequency: item.isRecurring ? item.frequency : null,
    is_debt: item.isDebt,
    due_date: orNull(item.debtDueDate),
    direction: item.isDebt ? item.debtDirection : null,
  }));
}

export function processRequestBody(input: ProcessRequestInput): FormData {
  const { settings, locale } = input;
  const file = recordingFile(input.format);
  const body = new FormData();
  const json = (name: string, value: unknown) => body.append(name, JSON.stringify(value));
  body.append("audio", new File([input.recording], file.fileName, { type: file.contentType }));
  body.append("provider", input.provider);
  json(
    "wallets",
    input.wallets.map((wallet) => ({ name: wallet.name, description: orNull(wallet.description) })),
  );
  json(
    "categories",
    input.categories.map((category) => ({
      id: category.id,
      names: locale === "en" ? { en: category.name } : { [locale]: category.name, en: category.name },
      description: orNull(category.description),
    })),
  );
  json(
    "currencies",
    input.offered.map((currency) => ({
      code: currency.code,
      symbol: currency.symbol,
      display_name: currency.display_name,
      spoken_forms: currency.spoken_forms,
      is_popular: currency.is_popular,
    })),
  );
  json("dictionaryHints", settings?.dictionary_words ?? []);
  json("correctionMappings", settings?.correction_patterns ?? []);
  if (input.language !== "" && input.language !== "auto") body.append("language", input.language);
  if (input.correction) {
    body.append("originalTranscript", input.correction.transcript);
    json("currentExpenses", currentExpenses(input.correction.items, input.wallets));
  }
  return body;
}
