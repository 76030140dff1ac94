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

type Block = readonly [base: number, bits: number];

const ip4 = (a: number, b: number, c: number, d: number) => ((a << 24) | (b << 16) | (c << 8) | d) >>> 0;

// Every IPv4 block that is not public unicast: loopback, private, carrier-grade NAT, link-local
// (the cloud metadata address among them), multicast, reserved, documentation and the like.
const INSIDE_V4: readonly Block[] = [
  [ip4(0, 0, 0, 0), 8],
  [ip4(10, 0, 0, 0), 8],
  [ip4(100, 64, 0, 0), 10],
  [ip4(127, 0, 0, 0), 8],
  [ip4(169, 254, 0, 0), 16],
  [ip4(172, 16, 0, 0), 12],
  [ip4(192, 0, 0, 0), 24],
  [ip4(192, 0, 2, 0), 24],
  [ip4(192, 88, 99, 0), 24],
  [ip4(192, 168, 0, 0), 16],
  [ip4(198, 18, 0, 0), 15],
  [ip4(198, 51, 100, 0), 24],
  [ip4(203, 0, 113, 0), 24],
  [ip4(224, 0, 0, 0), 4],
  [ip4(240, 0, 0, 0), 4],
];

function isInsideV4(address: number): boolean {
  return INSIDE_V4.some(([base, bits]) => {
    const mask = bits === 0 ? 0 : (~0 << (32 - bits)) >>> 0;
    return (address & mask) >>> 0 === (base & mask) >>> 0;
  });
}

function parseV4(text: string): number | null {
  const parts = text.split(".");
  if (parts.length !== 4 || parts.some((p) => !/^\d{1,3}$/.test(p) || Number(p) > 255)) return null;
  return ip4(Number(parts[0]), Number(parts[1]), Number(parts[2]), Number(parts[3]));
}

/** Sixteen bytes of an IPv6 address as the URL parser writes it (no dotted tail), or null. */
function parseV6(text: string): number[] | null {
  const halves = text.split("::");
  if (halves.length > 2) return null;
  const groups = (half: string) => (half === "" ? [] : half.split(":"));
  const head = groups(halves[0]!);
  const tail = halves.length === 2 ? groups(halves[1]!) : [];
  const missing = 8 - head.length - tail.length;
  if (halves.length === 1 ? missing !== 0 : missing < 1) return null;
  const all = [...head, ...Array<string>(halves.length === 2 ? missing : 0).fill("0"), ...tail];
  if (all.some((g) => !/^[0-9a-f]{1,4}$/i.test(g))) return null;
  return all.flatMap((g) => [parseInt(g, 16) >> 8, parseInt(g, 16) & 0xff]);
}

function isInsideV6(b: number[]): boolean {
  const zeros = (from: number, to: number) => b.slice(from, to).every((x) => x === 0);
  const tailV4 = (at: number) => ip4(b[at]!, b[at + 1]!, b[at + 2]!, b[at + 3]!);
  if (zeros(0, 12)) return true; // unspecified, loopback, IPv4-compatible
  if (zeros(0, 10) && b[10] === 0xff && b[11] === 0xff) return isInsideV4(tailV4(12)); // mapped
  if (zeros(0, 8) && b[8] === 0xff && b[9] === 0xff && zeros(10, 12)) return isInsideV4(tailV4(12)); // translated
  if (b[0] === 0 && b[1] === 0x64 && b[2] === 0xff && b[3] === 0x9b) {
    return zeros(4, 12) ? isInsideV4(tailV4(12)) : true; // NAT64, well-known or local-use
  }
  if ((b[0]! & 0xe0) !== 0x20) return true; // outside global unicast: ULA, link-local, multicast...
  if (b[0] === 0x20 && b[1] === 0x02) return isInsideV4(tailV4(2)); // 6to4
  if (b[0] === 0x20 && b[1] === 0x01 && (b[2]! < 0x02 || (b[2] === 0x0d && b[3] === 0xb8))) return true;
  return false;
}

/**
 * Whether an accepted address names this computer or a private network outright (a literal
 * address in any spelling the URL parser understands, or "localhost"). The server checks what
 * names resolve to when it sends; this only spares the user a report that can never arrive.
 */
export function isInsideAddress(text: string): boolean {
  let host: string;
  try {
    host = new URL(text).hostname.toLowerCase().replace(/\.$/, "");
  } catch {
    return false;
  }
  if (host === "localhost" || host.endsWith(".localhost")) return true;
  if (host.startsWith("[") && host.endsWith("]")) {
    const bytes = parseV6(host.slice(1, -1));
    return bytes === null || isInsideV6(bytes);
  }
  const v4 = parseV4(host);
  return v4 !== null && isInsideV4(v4);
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
