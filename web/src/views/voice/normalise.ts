// Turning the items `ai-process` detected into review items. The answer comes from outside:
// every field is checked for its type before it is used.
import { dayOf, parseDay } from "../../lib/dates";
import { defaultCurrency } from "./currencies";
import type { DebtDirection } from "../../backend/rows";
import type { OfferedCurrency, VoiceReviewItem } from "./types";

export interface NormaliseContext {
  categories: readonly { id: string }[];
  wallets: readonly { id: string; name: string }[];
  offered: readonly OfferedCurrency[];
  /** The UI locale, for matching wallet names without regard to case. */
  locale: string;
  /** Undated items take the local calendar day of this instant. */
  now: Date;
  newId: () => string;
}

type Detected = Record<string, unknown>;

const NUMERIC_TEXT = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

/** The amount as review text, or null when it is not a number above 0. */
function amountText(value: unknown): string | null {
  if (typeof value === "number") return Number.isFinite(value) && value > 0 ? String(value) : null;
  if (typeof value !== "string") return null;
  const text = value.trim();
  return NUMERIC_TEXT.test(text) && Number(text) > 0 ? text : null;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function validDay(value: unknown): string | null {
  return typeof value === "string" && parseDay(value) ? value : null;
}

function categoryFor(detected: unknown, categories: NormaliseContext["categories"]): string {
  const has = (id: string) => categories.some((category) => category.id === id);
  if (typeof detected === "string" && has(detected)) return detected;
  if (has("other")) return "other";
  return categories[0]?.id ?? "other";
}

function walletFor(detected: unknown, context: NormaliseContext): string {
  const { wallets, locale } = context;
  const wanted = text(detected);
  if (wallets.some((wallet) => wallet.id === wanted)) return wanted;
  const lower = wanted.toLocaleLowerCase(locale);
  const byName = wallets.findLast((wallet) => wallet.name.toLocaleLowerCase(locale) === lower);
  if (wanted !== "" && byName) return byName.id;
  if (wallets.some((wallet) => wallet.id === "personal")) return "personal";
  return wallets[0]?.id ?? "personal";
}

function isDirection(value: unknown): value is DebtDirection {
  return value === "owed_by_me" || value === "owed_to_me" || value === "unspecified";
}

function normaliseOne(detected: Detected, context: NormaliseContext): VoiceReviewItem | null {
  const amount = amountText(detected.amount);
  const item = text(detected.item);
  if (amount === null || item === "") return null;
  const code = typeof detected.currency === "string" ? detected.currency.trim().toUpperCase() : "";
  const isDebt = detected.is_debt === true;
  const frequency =
    typeof detected.frequency === "string" && detected.frequency !== "" ? detected.frequency : "monthly";
  return {
    id: context.newId(),
    amount,
    currency: context.offered.some((offered) => offered.code === code) ? code : defaultCurrency(context.offered),
    item,
    categoryId: categoryFor(detected.category, context.categories),
    walletId: walletFor(detected.wallet, context),
    merchant: text(detected.merchant),
    note: text(detected.note),
    // The local calendar day, as the expense editor proposes, not the UTC one.
    date: validDay(detected.date) ?? dayOf(context.now),
    isRecurring: !isDebt && detected.is_recurring === true,
    frequency,
    isDebt,
    debtDueDate: validDay(detected.due_date) ?? "",
    debtDirection: isDirection(detected.direction) ? detected.direction : "unspecified",
  };
}

/** The review items of a response's `expenses`, in its order; unusable entries are dropped. */
export function normaliseDetected(expenses: unknown, context: NormaliseContext): VoiceReviewItem[] {
  if (!Array.isArray(expenses)) return [];
  const items: VoiceReviewItem[] = [];
  for (const entry of expenses) {
    if (typeof entry !== "object" || entry === null || Array.isArray(entry)) continue;
    const item = normaliseOne(entry as Detected, context);
    if (item) items.push(item);
  }
  return items;
}
