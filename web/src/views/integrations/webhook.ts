// The rules and texts of the webhook form, apart from React.

/**
 * Whether an address may be saved: it must begin with "https://" exactly as written (no
 * leading space, no capitals) and be a well-formed absolute address.
 */
export function isAcceptedAddress(text: string): boolean {
  if (!text.startsWith("https://")) return false;
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

/** The example report the view shows, one member per line. */
export const EXAMPLE_BODY = `{
  "event": "expense.created",
  "timestamp": "2025-02-13T10:30:00Z",
  "data": {
    "id": "uuid",
    "amount": 12.50,
    "currency": "EUR",
    "item": "Coffee",
    "category": "dining",
    "merchant": "Starbucks",
    "note": null,
    "date": "2025-02-13",
    "wallet_id": "uuid"
  }
}`;
