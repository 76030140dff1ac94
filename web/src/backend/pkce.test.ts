import { describe, expect, it } from "vitest";
import { codeChallenge, createCodeVerifier } from "./pkce";

describe("code verifier", () => {
  it("writes each random number as the last two digits of its hex form", () => {
    const numbers = [0, 0xf, 0xabc, 0xffffffff, 0x12345678];
    const verifier = createCodeVerifier((array) => {
      array.set(numbers.concat(Array(51).fill(0x10)));
      return array;
    });
    expect(verifier.slice(0, 10)).toBe("000fbcff78");
    expect(verifier.slice(10)).toBe("10".repeat(51));
  });

  it("is 112 lower-case hex characters and differs every time", () => {
    const a = createCodeVerifier();
    expect(a).toMatch(/^[0-9a-f]{112}$/);
    expect(createCodeVerifier()).not.toBe(a);
  });
});

describe("code challenge", () => {
  it.each([
    // RFC 7636, appendix B.
    ["dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"],
    ["", "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"],
  ])("SHA-256 of %j in base64url without padding", async (verifier, challenge) => {
    expect(await codeChallenge(verifier)).toBe(challenge);
  });
});
