// The voice panel's own data: its states, the mode a recording is made in and the items under
// review.
import type { DebtDirection } from "../../backend/rows";
import type { ExpenseDraft } from "../../expense/draft";

export type VoicePanelState = "ready" | "recording" | "processing" | "review" | "saving" | "saved";

export type VoiceRecordingMode = "initial" | "correction";

export interface VoiceReviewItem extends ExpenseDraft {
  /** Random UUID made when the item is detected; the rows it saves to derive from it. */
  id: string;
  /** Empty for none. */
  categoryId: string;
  /** Empty for none. */
  walletId: string;
  /** The merchant, or the person for a debt; may be empty. */
  merchant: string;
  isRecurring: boolean;
  /** "weekly", "monthly", "quarterly" or "yearly"; an unknown detected value stays as it came. */
  frequency: string;
  /** Never true together with `isRecurring`. */
  isDebt: boolean;
  /** YYYY-MM-DD, or empty. */
  debtDueDate: string;
  /** Who owes whom, as said or as the user set it in the review. */
  debtDirection: DebtDirection;
}

/** A currency the panel detects into and offers for review. */
export interface OfferedCurrency {
  code: string;
  symbol: string;
  display_name: string;
  spoken_forms: string[];
  is_popular: boolean;
}
