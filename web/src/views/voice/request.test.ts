import { describe, expect, it } from "vitest";
import type { UserSettings } from "../../backend/rows";
import { offeredCurrencies } from "./currencies";
import { processRequestBody, voiceLanguage, type ProcessRequestInput } from "./request";
import type { VoiceReviewItem } from "./types";

const SETTINGS: UserSettings = {
  user_id: "u1",
  enabled_currencies: ["MAD", "EUR"],
  dictionary_words: ["Carrefour", "Marjane"],
  spoken_language_variant_id: null,
  transcription_language: "fr",
  correction_patterns: [{ from: "dira", to: "dirhams" }],
  webhook_url: null,
};

const CURRENCY_ROWS = [
  { code: "EUR", symbol: "€", display_name: "Euro", spoken_forms: ["euro", "euros"], is_popular: true },
  { code: "MAD", symbol: "DH", display_name: "Moroccan dirham", spoken_forms: null, is_popular: false },
  { code: "USD", symbol: "$", display_name: "US dollar", spoken_forms: [], is_popular: true },
];

function input(overrides: Partial<ProcessRequestInput> = {}): ProcessRequestInput {
  return {
    recording: new Blob([new Uint8Array([1, 2, 3])]),
    format: "audio/webm;codecs=opus",
    provider: "groq_whisper",
    language: "auto",
    wallets: [
      { id: "personal", name: "Personal Wallet", description: "" },
      { id: "w2", name: "Business", description: "Work costs" },
    ],
    categories: [
      { id: "food", name: "Alimentation", description: null },
      { id: "transport", name: "Transport", description: "Taxi, bus" },
    ],
    offered: offeredCurrencies(null, CURRENCY_ROWS),
    settings: null,
    locale: "en",
    ...overrides,
  };
}

function textParts(body: FormData): [string, string][] {
  return [...body.entries()].filter(([name]) => name !== "audio").map(([name, value]) => [name, value as string]);
}

const REVIEWED: VoiceReviewItem[] = [
  {
    id: "i1",
    amount: "40",
    currency: "MAD",
    item: "Taxi",
    categoryId: "transport",
    walletId: "personal",
    merchant: "",
    note: "",
    date: "2025-03-03",
    isRecurring: true,
    frequency: "weekly",
    isDebt: false,
    debtDueDate: "",
    debtDirection: "unspecified",
  },
  {
    id: "i2",
    amount: "",
    currency: "EUR",
    item: "Loan to Sara",
    categoryId: "other",
    walletId: "gone",
    merchant: "Sara",
    note: "for the trip",
    date: "2025-03-03",
    isRecurring: false,
    frequency: "yearly",
    isDebt: true,
    debtDueDate: "2025-04-01",
    debtDirection: "owed_to_me",
  },
];

// The parts every request carries, in their order.
const USUAL_PARTS = [
  "audio",
  "provider",
  "wallets",
  "categories",
  "currencies",
  "dictionaryHints",
  "correctionMappings",
];

describe("the ai-process request body", () => {
  it("without a settings row, in English: parts in order, compact JSON, no language part", async () => {
    const body = processRequestBody(input());
    expect([...body.keys()]).toEqual(USUAL_PARTS);
    expect(textParts(body)).toEqual([
      ["provider", "groq_whisper"],
      ["wallets", '[{"name":"Personal Wallet","description":null},{"name":"Business","description":"Work costs"}]'],
      [
        "categories",
        '[{"id":"food","names":{"en":"Alimentation"},"description":null},{"id":"transport","names":{"en":"Transport"},"description":"Taxi, bus"}]',
      ],
      [
        "currencies",
        '[{"code":"EUR","symbol":"€","display_name":"Euro","spoken_forms":["euro","euros"],"is_popular":true},' +
          '{"code":"MAD","symbol":"DH","display_name":"Moroccan dirham","spoken_forms":["mad"],"is_popular":false},' +
          '{"code":"USD","symbol":"$","display_name":"US dollar","spoken_forms":[],"is_popular":true}]',
      ],
      ["dictionaryHints", "[]"],
      ["correctionMappings", "[]"],
    ]);
    const audio = body.get("audio") as File;
    expect([audio.name, audio.type]).toEqual(["voice-expense.webm", "audio/webm;codecs=opus"]);
    expect(new Uint8Array(await audio.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
  });

  it("in French with settings: names under fr then en, the settings' lists and the language", () => {
    const body = processRequestBody(
      input({ locale: "fr", settings: SETTINGS, language: "fr", offered: offeredCurrencies(SETTINGS, CURRENCY_ROWS) }),
    );
    const parts = Object.fromEntries(textParts(body));
    expect([...body.keys()]).toEqual([...USUAL_PARTS, "language"]);
    expect(parts.categories).toBe(
      '[{"id":"food","names":{"fr":"Alimentation","en":"Alimentation"},"description":null},' +
        '{"id":"transport","names":{"fr":"Transport","en":"Transport"},"description":"Taxi, bus"}]',
    );
    expect(JSON.parse(parts.currencies!).map((currency: { code: string }) => currency.code)).toEqual(["EUR", "MAD"]);
    expect(parts.dictionaryHints).toBe('["Carrefour","Marjane"]');
    expect(parts.correctionMappings).toBe('[{"from":"dira","to":"dirhams"}]');
    expect(parts.language).toBe("fr");
  });

  it("in correction mode: the transcript and the items as they stand, after the usual parts", () => {
    const body = processRequestBody(
      input({ language: "ar", correction: { transcript: "Taxi 35 [Correction: 40]", items: REVIEWED } }),
    );
    const parts = textParts(body);
    expect([...body.keys()]).toEqual([...USUAL_PARTS, "language", "originalTranscript", "currentExpenses"]);
    expect(parts[7]![1]).toBe("Taxi 35 [Correction: 40]");
    expect(parts[8]![1]).toBe(
      '[{"amount":40,"currency":"MAD","item":"Taxi","category":"transport","wallet":"Personal Wallet","merchant":null,"note":null,' +
        '"date":"2025-03-03","is_recurring":true,"frequency":"weekly","is_debt":false,"due_date":null,"direction":null},' +
        '{"amount":0,"currency":"EUR","item":"Loan to Sara","category":"other","wallet":"gone","merchant":"Sara","note":"for the trip",' +
        '"date":"2025-03-03","is_recurring":false,"frequency":null,"is_debt":true,"due_date":"2025-04-01",' +
        '"direction":"owed_to_me"}]',
    );
  });

  it.each([
    ["no format", "", "voice-expense.webm", "audio/webm"],
    ["MP4", "audio/mp4", "voice-expense.m4a", "audio/mp4"],
    ["Ogg Opus", "audio/ogg;codecs=opus", "voice-expense.ogg", "audio/ogg;codecs=opus"],
  ])("names the audio part: %s", (_, format, name, type) => {
    const audio = processRequestBody(input({ format })).get("audio") as File;
    expect([audio.name, audio.type]).toEqual([name, type]);
  });
});

describe("the transcription provider and language", () => {
  const variant = { provider: "elevenlabs_scribe", iso_language_code: "ary" };
  it.each([
    ["no settings row", null, null, "groq_whisper", "auto"],
    ["a language but no variant", { ...SETTINGS, transcription_language: "fr" }, null, "groq_whisper", "fr"],
    ["no language", { ...SETTINGS, transcription_language: null }, null, "groq_whisper", "auto"],
    ["a variant found", { ...SETTINGS, spoken_language_variant_id: "v1" }, variant, "elevenlabs_scribe", "ary"],
    [
      "a variant id whose row is missing",
      { ...SETTINGS, spoken_language_variant_id: "v9" },
      null,
      "groq_whisper",
      "fr",
    ],
  ])("%s", (_, settings, row, provider, language) => {
    expect(voiceLanguage(settings, row)).toEqual({ provider, language });
  });
});
