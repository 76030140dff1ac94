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

  it.each([
    ["category", getCategoryIcons()],
    ["wallet", getWalletIcons()],
  ])("every %s choice is a stored name drawn by an icon of its own", (_, choices) => {
    expect(choices.every((choice) => isKnownIcon(choice.name) && resolveIcon(choice.name) === choice.Icon)).toBe(true);
    expect(new Set(choices.map((choice) => choice.Icon)).size).toBe(choices.length);
  });
});
