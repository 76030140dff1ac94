// Reading a quibra://auth callback address into the one action it asks for.

export type CallbackAction =
  | { kind: "error"; message: string }
  | { kind: "code"; code: string }
  | { kind: "tokenHash"; tokenHash: string; type: string }
  | { kind: "tokens"; accessToken: string; refreshToken: string };

/** The action of a callback URL, or null for anything that is not one or asks for nothing. */
export function readAuthCallback(address: string): CallbackAction | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== "quibra:" || url.host !== "auth") return null;
  const query = url.searchParams;
  const fragment = new URLSearchParams(url.hash.replace(/^#/, ""));
  // The query wins; the fragment fills in, and an empty value counts as absent.
  const param = (name: string) => query.get(name) || fragment.get(name) || null;

  const error = param("error_description") ?? param("error");
  if (error) return { kind: "error", message: error };
  const code = param("code");
  if (code) return { kind: "code", code };
  const tokenHash = param("token_hash");
  if (tokenHash) return { kind: "tokenHash", tokenHash, type: param("type") ?? "magiclink" };
  const accessToken = param("access_token");
  const refreshToken = param("refresh_token");
  if (accessToken && refreshToken) return { kind: "tokens", accessToken, refreshToken };
  return null;
}
