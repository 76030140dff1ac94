import { bytesToBase64Url } from "./base64url";

// Proof key for the authorization-code flow.

/** 56 random 32-bit numbers, each as the last two digits of its lower-case hex form: 112 characters. */
export function createCodeVerifier(
  random: (array: Uint32Array) => Uint32Array = (a) => crypto.getRandomValues(a),
): string {
  const numbers = random(new Uint32Array(56));
  return Array.from(numbers, (n) => `0${n.toString(16)}`.slice(-2)).join("");
}

/** SHA-256 of the verifier in base64url without padding. */
export async function codeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return bytesToBase64Url(new Uint8Array(digest));
}

export const CODE_CHALLENGE_METHOD = "s256";
