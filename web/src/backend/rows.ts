// Rows of the backend tables as the client reads and writes them.

export interface Expense {
  id: string;
  user_id: string;
  amount: number;
  currency: string;
  item: string;
  category_id: string | null;
  wallet_id: string | null;
  merchant: string | null;
  note: string | null;
  /** Calendar day YYYY-MM-DD. */
  date: string;
  amount_usd: number | null;
  rate_to_usd?: number | null;
  raw_transcript?: string;
  updated_at?: string;
  deleted_at: string | null;
}

/** What categories and wallets share: the user's own ordered, switchable lists. */
export interface ListedRow {
  id: string;
  user_id: string;
  name: string;
  icon: string;
  color_hex: string;
  description: string | null;
  is_enabled: boolean;
  is_protected: boolean;
  sort_order: number;
}

export type Category = ListedRow;

export interface Wallet extends ListedRow {
  /** Monthly budget in the user's main currency; null or 0 for none. */
  monthly_goal: number | null;
}

export interface UserSettings {
  user_id: string;
  enabled_currencies: string[] | null;
  dictionary_words: string[] | null;
  spoken_language_variant_id: string | null;
  transcription_language: string | null;
  correction_patterns: unknown[] | null;
  webhook_url: string | null;
}

export interface Currency {
  code: string;
  symbol: string;
  display_name: string;
  spoken_forms: string[] | null;
  is_popular: boolean;
}

export interface ExchangeRate {
  currency_code: string;
  rate_to_usd: number;
}

export interface SpokenLanguageVariant {
  id: string;
  localized_name: string;
  display_name: string;
  /** "groq_whisper" or "elevenlabs_scribe"; other values come through as they are. */
  provider: string;
  iso_language_code: string;
  is_active: boolean;
  sort_order: number;
}

export type DebtDirection = "owed_by_me" | "owed_to_me" | "unspecified";

export interface Debt {
  id: string;
  user_id: string;
  amount: number;
  currency: string;
  description: string;
  person: string | null;
  direction: DebtDirection;
  due_date: string | null;
  is_settled: boolean;
  settled_at: string | null;
  updated_at?: string;
  deleted_at: string | null;
}

export type Frequency = "weekly" | "monthly" | "quarterly" | "yearly";

export interface RecurringExpense {
  id: string;
  user_id: string;
  amount: number;
  currency: string;
  item: string;
  category_id: string;
  wallet_id: string;
  merchant: string | null;
  note: string | null;
  frequency: Frequency;
  day_of_month: number;
  next_due_date: string;
  is_active: boolean;
  updated_at?: string;
  deleted_at: string | null;
}

export interface UserProfile {
  user_id: string;
  is_super_admin: boolean;
}

/** The signing secret of the user's webhook reports; made and replaced by the backend only. */
export interface WebhookSecret {
  user_id: string;
  secret: string;
  rotated_at: string;
}

/** One of the user's latest webhook reports; inserting any row queues a test report. */
export interface WebhookDelivery {
  id: string; // the report's webhook-id
  event: string;
  created_at: string;
  attempts: number;
  state: "pending" | "retrying" | "delivered" | "given_up";
  last_status: string | null;
  last_attempt_at: string | null;
  next_attempt_at: string | null;
  /** The latest outcome as a stable code ("http_status", "not_public", ...) and what it is about. */
  last_reason: string | null;
  last_detail: string | null;
}

/** Table name to row type, so that `from("debts")` reads typed rows. */
export interface Tables {
  expenses: Expense;
  categories: Category;
  wallets: Wallet;
  settings: UserSettings;
  currencies: Currency;
  exchange_rates: ExchangeRate;
  spoken_language_variants: SpokenLanguageVariant;
  debts: Debt;
  recurring_expenses: RecurringExpense;
  user_profiles: UserProfile;
  webhook_secrets: WebhookSecret;
  webhook_deliveries: WebhookDelivery;
}

export type TableName = keyof Tables;
