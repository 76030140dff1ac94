import { Tag } from "lucide-react";
import { describe, expect, it } from "vitest";
import { getCategoryIcons, getWalletIcons, isKnownIcon, resolveIcon } from "./icons";

describe("icon registry", () => {
  it.each([
    ["", false],
    ["unknown.symbol", false],
    ["CART.FILL", false],
    ["constructor", false],
    ["toString", false],
  ])("%j draws the tag icon", (name, isKnown) => {
    expect(resolveIcon(name)).toBe(Tag);
    expect(isKnownIcon(name)).toBe(isKnown);
  });

  it("offers 25 category and 8 wallet choices, each distinct and known", () => {
    for (const [list, size] of [
      [getCategoryIcons(), 25],
      [getWalletIcons(), 8],
    ] as const) {
      expect(list).toHaveLength(size);
      expect(new Set(list.map((c) => c.name)).size).toBe(size);
      expect(new Set(list.map((c) => c.Icon)).size).toBe(size);
      expect(list.every((c) => isKnownIcon(c.name))).toBe(true);
    }
    expect(getCategoryIcons()[0]?.name).toBe("cart.fill");
    expect(getCategoryIcons()[24]?.name).toBe("person.fill");
    expect(getWalletIcons().map((c) => c.name)).toEqual([
      "wallet.bifold.fill",
      "creditcard.fill",
      "banknote.fill",
      "piggybank.fill",
      "briefcase.fill",
      "bag.fill",
      "house.fill",
      "tag.fill",
    ]);
  });
});
