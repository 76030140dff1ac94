import { describe, expect, it } from "vitest";
import { readAuthCallback, type CallbackAction } from "./authCallback";

describe("sign-in callback addresses", () => {
  it.each<[string, CallbackAction | null]>([
    ["quibra://auth/callback?code=abc", { kind: "code", code: "abc" }],
    ["quibra://auth/anything?code=1", { kind: "code", code: "1" }],
    ["quibra://auth/callback#code=frag", { kind: "code", code: "frag" }],
    ["quibra://auth/callback?code=query#code=frag", { kind: "code", code: "query" }],
    ["quibra://auth/callback?code=#code=frag", { kind: "code", code: "frag" }],
    ["quibra://auth/callback?error=access_denied&error_description=", { kind: "error", message: "access_denied" }],
    [
      "quibra://auth/callback?error=server_error&error_description=Link+expired",
      { kind: "error", message: "Link expired" },
    ],
    ["quibra://auth/callback?code=abc&error=access_denied", { kind: "error", message: "access_denied" }],
    ["quibra://auth/callback?token_hash=h1", { kind: "tokenHash", tokenHash: "h1", type: "magiclink" }],
    ["quibra://auth/callback?token_hash=h1&type=email", { kind: "tokenHash", tokenHash: "h1", type: "email" }],
    ["quibra://auth/callback?token_hash=h1&code=c1", { kind: "code", code: "c1" }],
    ["quibra://auth/callback#access_token=a&refresh_token=r", { kind: "tokens", accessToken: "a", refreshToken: "r" }],
    ["quibra://auth/callback#access_token=a", null],
    ["quibra://auth/callback?state=x", null],
    ["quibra://other/callback?code=1", null],
    ["https://quibra.app/auth/callback?code=1", null],
    ["not a url", null],
  ])("%s", (address, action) => {
    expect(readAuthCallback(address)).toEqual(action);
  });
});
