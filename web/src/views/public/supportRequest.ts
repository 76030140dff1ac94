// The support message and where it goes. The hosted site answers /api/support beside its pages;
// the desktop app's embedded pages have no server behind them, so there it goes to the site.

export interface SupportMessage {
  name: string;
  email: string;
  message: string;
}

// A request that never answers still ends in the error text instead of sending for ever.
const GIVE_UP_AFTER_MS = 30_000;

export function supportEndpoint(isDesktop: boolean, siteUrl: string): string {
  return isDesktop ? `${siteUrl.replace(/\/+$/, "")}/api/support` : "/api/support";
}

/** "sent" for a 2xx answer; "limited" when the site holds back this sender (429); else "failed". */
export type SupportOutcome = "sent" | "limited" | "failed";

export async function sendSupportMessage(
  endpoint: string,
  { name, email, message }: SupportMessage,
): Promise<SupportOutcome> {
  try {
    const answer = await fetch(endpoint, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      // Members in this order, each exactly as typed.
      body: JSON.stringify({ name, email, message }),
      signal: AbortSignal.timeout(GIVE_UP_AFTER_MS),
    });
    if (answer.ok) return "sent";
    return answer.status === 429 ? "limited" : "failed";
  } catch {
    return "failed";
  }
}
