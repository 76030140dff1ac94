// Processing a recording: the session, the spoken language, the request to `ai-process` and
// its answer turned into review items.
import type { BackendClient } from "../../backend/client";
import type { Category, SpokenLanguageVariant, UserSettings, Wallet } from "../../backend/rows";
import type { Locale } from "../../i18n/locales";
import { normaliseDetected } from "./normalise";
import { processRequestBody, voiceLanguage } from "./request";
import { errorForCode, type ServiceError } from "./serviceErrors";
import type { OfferedCurrency, VoiceReviewItem } from "./types";

/** A failure the panel shows: a catalog key of its own, a coded refusal, or the text that came with it. */
export type ProcessFailure = { key: "auth" | "processing" | "noExpense" } | ServiceError | { text: string };

export type ProcessOutcome =
  { items: VoiceReviewItem[]; transcript: string; failure?: undefined } | { failure: ProcessFailure };

export interface ProcessInput {
  client: BackendClient;
  baseUrl: string;
  publishableKey: string;
  recording: Blob;
  format: string;
  settings: UserSettings | null;
  categories: readonly Category[];
  wallets: readonly Wallet[];
  offered: readonly OfferedCurrency[];
  locale: Locale;
  correction?: { transcript: string; items: readonly VoiceReviewItem[] };
  now: Date;
  newId: () => string;
}

async function variantOf(client: BackendClient, settings: UserSettings | null) {
  const id = settings?.spoken_language_variant_id;
  if (!id) return null;
  const { data } = await client
    .from("spoken_language_variants")
    .select<Pick<SpokenLanguageVariant, "provider" | "iso_language_code">>("provider, iso_language_code")
    .eq("id", id);
  return data?.[0] ?? null;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export async function processRecording(input: ProcessInput): Promise<ProcessOutcome> {
  const { client } = input;
  const { session } = await client.auth.getSession();
  if (!session) return { failure: { key: "auth" } };
  const { provider, language } = voiceLanguage(input.settings, await variantOf(client, input.settings));
  const body = processRequestBody({
    recording: input.recording,
    format: input.format,
    provider,
    language,
    wallets: input.wallets,
    categories: input.categories,
    offered: input.offered,
    settings: input.settings,
    locale: input.locale,
    correction: input.correction,
  });
  let answer: unknown;
  let isOk: boolean;
  try {
    performance.mark("voice:sent");
    const response = await fetch(`${input.baseUrl}/functions/v1/ai-process`, {
      method: "POST",
      headers: { Authorization: `Bearer ${session.access_token}`, apikey: input.publishableKey },
      body,
    });
    isOk = response.ok;
    answer = await response.json();
    performance.mark("voice:answered");
  } catch (error) {
    return { failure: { text: messageOf(error) } };
  }
  const fields = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  if (!isOk) {
    const coded = errorForCode(fields, input.locale);
    if (coded) return { failure: coded };
    const error = fields.error;
    return { failure: typeof error === "string" && error !== "" ? { text: error } : { key: "processing" } };
  }
  const items = normaliseDetected(fields.expenses, {
    categories: input.categories,
    wallets: input.wallets,
    offered: input.offered,
    locale: input.locale,
    now: input.now,
    newId: input.newId,
  });
  if (items.length === 0) return { failure: { key: "noExpense" } };
  return { items, transcript: typeof fields.transcript === "string" ? fields.transcript : "" };
}
