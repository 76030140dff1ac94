// Grouping of the spoken-language variants by language and the rules of the language card.
import type { SpokenLanguageVariant } from "../../backend/rows";

export type VariantRow = Pick<SpokenLanguageVariant, "id" | "localized_name" | "display_name" | "provider">;

export interface LanguageGroup<V extends VariantRow = VariantRow> {
  name: string;
  variants: V[];
}

/** "English (United States)" belongs to "English"; a name without a region is its own language. */
export function languageNameOf(localizedName: string): string {
  const cut = localizedName.indexOf(" (");
  const head = cut >= 0 ? localizedName.slice(0, cut) : "";
  return head === "" ? localizedName : head;
}

/** Groups in the order of their first variant; variants keep the read's order. */
export function groupVariants<V extends VariantRow>(variants: readonly V[]): LanguageGroup<V>[] {
  const groups = new Map<string, LanguageGroup<V>>();
  for (const variant of variants) {
    const name = languageNameOf(variant.localized_name);
    let group = groups.get(name);
    if (!group) {
      group = { name, variants: [] };
      groups.set(name, group);
    }
    group.variants.push(variant);
  }
  return [...groups.values()];
}

const PROVIDER_LABELS: Record<string, string> = {
  groq_whisper: "Whisper (Groq)",
  elevenlabs_scribe: "Scribe (ElevenLabs)",
};

export function providerLabel(provider: string): string {
  return PROVIDER_LABELS[provider] ?? provider;
}

/** The language of the chosen variant, when that variant is still offered. */
export function chosenLanguage(variants: readonly VariantRow[], chosenId: string | null): string | null {
  const chosen = chosenId === null ? undefined : variants.find((v) => v.id === chosenId);
  return chosen ? languageNameOf(chosen.localized_name) : null;
}

/** Choosing a language picks the first variant of its group; none clears the choice. */
export function variantForLanguage(groups: readonly LanguageGroup[], language: string | null): string | null {
  if (language === null) return null;
  return groups.find((g) => g.name === language)?.variants[0]?.id ?? null;
}

export function isVariantChanged(chosenId: string | null, storedId: string | null | undefined): boolean {
  return chosenId !== (storedId ?? null);
}
