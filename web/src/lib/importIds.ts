// Names, duplicates and ids: what makes a row "the same" expense, and the id a row of a file gets.
import { foldText } from "./foldText";
import { plainDecimal } from "./money";

export { foldText };

/** What makes two expenses "the same": date, amount, currency and description. */
export function duplicateKey(row: { date: string; amount: number | string; currency: string; item: string }): string {
  return `${row.date}|${plainDecimal(row.amount)}|${row.currency.toUpperCase()}|${foldText(row.item)}`;
}

/** A hex digest of the user and the file; every row id of the file derives from it. */
export async function fileFingerprint(userId: string, bytes: Uint8Array): Promise<Uint8Array> {
  const user = new TextEncoder().encode(`${userId}\n`);
  const whole = new Uint8Array(user.length + bytes.length);
  whole.set(user);
  whole.set(bytes, user.length);
  return new Uint8Array(await crypto.subtle.digest("SHA-256", whole));
}

/**
 * The id of the row that starts on `line` (`part` 1: its fee): twelve bytes of the fingerprint and the line number,
 * marked as a version-8 UUID. The same user importing the same file gets the same ids again.
 */
export function rowId(fingerprint: Uint8Array, line: number, part: 0 | 1 = 0): string {
  const bytes = new Uint8Array(16);
  bytes.set(fingerprint.subarray(0, 12));
  // A fee written as its own expense takes the line's id with the top bit set.
  new DataView(bytes.buffer).setUint32(12, part === 0 ? line : (line | 0x80000000) >>> 0);
  bytes[6] = (bytes[6]! & 0x0f) | 0x80;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
