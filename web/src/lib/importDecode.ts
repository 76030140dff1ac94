// A chosen file's bytes to text: the byte-order mark, the zeros of UTF-16, else UTF-8, else
// Windows-1252, as the banks' own exports come.

/** Larger files are refused before they are read: about half a million rows. */
export const IMPORT_MAX_BYTES = 50 * 1024 * 1024;

export type FileProblem =
  "empty" | "tooLarge" | "binary" | "noHeader" | "truncated" | "malformed" | "unsafe" | "noEntries";

const UTF8_BOM = [0xef, 0xbb, 0xbf];

function startsWith(bytes: Uint8Array, prefix: readonly number[]): boolean {
  return prefix.every((b, i) => bytes[i] === b);
}

/** UTF-16 without a mark: one byte of every pair is mostly zero in Latin text. */
function guessUtf16(bytes: Uint8Array): "utf-16le" | "utf-16be" | null {
  const n = Math.min(bytes.length - (bytes.length % 2), 4096);
  if (n < 4) return null;
  let evenZeros = 0;
  let oddZeros = 0;
  for (let i = 0; i < n; i += 2) {
    if (bytes[i] === 0) evenZeros++;
    if (bytes[i + 1] === 0) oddZeros++;
  }
  const pairs = n / 2;
  if (oddZeros > pairs * 0.4 && evenZeros < pairs * 0.05) return "utf-16le";
  if (evenZeros > pairs * 0.4 && oddZeros < pairs * 0.05) return "utf-16be";
  return null;
}

/** Control characters other than tab, line feed, carriage return and form feed. */
function looksBinary(text: string): boolean {
  const sample = text.slice(0, 65536);
  let odd = 0;
  for (let i = 0; i < sample.length; i++) {
    const c = sample.charCodeAt(i);
    if (c === 0) return true;
    if ((c < 32 && c !== 9 && c !== 10 && c !== 13 && c !== 12) || c === 0xfffd) odd++;
  }
  return odd > sample.length * 0.01;
}

export type DecodedText = { text: string; encoding: string } | { problem: FileProblem };

/** The file's text: a byte-order mark decides, else UTF-16 by its zeros, else UTF-8, else Windows-1252. */
export function decodeBytes(bytes: Uint8Array): DecodedText {
  if (bytes.length > IMPORT_MAX_BYTES) return { problem: "tooLarge" };
  let encoding: string;
  let body = bytes;
  if (startsWith(bytes, UTF8_BOM)) {
    encoding = "utf-8";
    body = bytes.subarray(3);
  } else if (startsWith(bytes, [0xff, 0xfe])) {
    encoding = "utf-16le";
    body = bytes.subarray(2);
  } else if (startsWith(bytes, [0xfe, 0xff])) {
    encoding = "utf-16be";
    body = bytes.subarray(2);
  } else {
    encoding = guessUtf16(bytes) ?? "utf-8";
  }
  let text: string;
  if (encoding === "utf-8") {
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(body);
    } catch {
      encoding = "windows-1252";
      text = new TextDecoder("windows-1252").decode(body);
    }
  } else {
    text = new TextDecoder(encoding).decode(body);
  }
  if (text.trim() === "") return { problem: "empty" };
  if (looksBinary(text)) return { problem: "binary" };
  return { text, encoding };
}
