import { describe, expect, it } from "vitest";
import { appendCode, availableGroups, matchesSearch, moveCode, removeCode, type CurrencyRow } from "./currencies";
import { addWord, removeWord } from "./dictionary";
import {
  groupVariants,
  chosenLanguage,
  isVariantChanged,
  languageNameOf,
  providerLabel,
  variantForLanguage,
} from "./language";
import { displayOrder, moveUpdates, nextSortOrder } from "./ordering";
import { canSaveRow, formFromRow, parseGoal, rowFields } from "./rowForm";

describe("language grouping", () => {
  it.each([
    ["English (United States)", "English"],
    ["Arabic (Morocco) (Darija)", "Arabic"],
    ["Swahili", "Swahili"],
    [" (Auto)", " (Auto)"],
    ["Français(France)", "Français(France)"],
    ["", ""],
  ])("%j is the language %j", (localized, language) => {
    expect(languageNameOf(localized)).toBe(language);
  });

  const variants = [
    { id: "en-us", localized_name: "English (United States)", display_name: "United States", provider: "groq_whisper" },
    { id: "ar-ma", localized_name: "Arabic (Morocco)", display_name: "Morocco", provider: "elevenlabs_scribe" },
    {
      id: "en-gb",
      localized_name: "English (United Kingdom)",
      display_name: "United Kingdom",
      provider: "groq_whisper",
    },
    { id: "sw", localized_name: "Swahili", display_name: "Swahili", provider: "other_engine" },
  ] as const;

  it("groups by first appearance and keeps the read's order inside a group", () => {
    expect(groupVariants(variants).map((g) => [g.name, g.variants.map((v) => v.id)])).toEqual([
      ["English", ["en-us", "en-gb"]],
      ["Arabic", ["ar-ma"]],
      ["Swahili", ["sw"]],
    ]);
  });

  it.each([
    ["en-gb", "English"],
    ["gone", null],
    [null, null],
  ])("stored variant %s starts on language %s", (stored, language) => {
    expect(chosenLanguage(variants, stored)).toBe(language);
  });

  it("choosing a language picks its first variant, not the stored one; none clears", () => {
    const groups = groupVariants(variants);
    expect(variantForLanguage(groups, "English")).toBe("en-us");
    expect(variantForLanguage(groups, null)).toBeNull();
  });

  it.each([
    [null, null, false],
    [null, undefined, false],
    ["en-us", null, true],
    [null, "gone", true],
    ["en-us", "en-us", false],
  ] as const)("chosen %s against stored %s: changed %s", (chosen, stored, changed) => {
    expect(isVariantChanged(chosen, stored)).toBe(changed);
  });

  it.each([
    ["groq_whisper", "Whisper (Groq)"],
    ["elevenlabs_scribe", "Scribe (ElevenLabs)"],
    ["deepgram", "deepgram"],
  ])("provider %s is labelled %s", (provider, label) => {
    expect(providerLabel(provider)).toBe(label);
  });
});

describe("dictionary", () => {
  it.each([
    [["Taxi"], "taxi", ["Taxi", "taxi"]],
    [["Taxi"], "  Taxi ", null],
    [["Taxi"], "   ", null],
    [[], "New York", ["New York"]],
    [["a"], "\tb c\n", ["a", "b c"]],
  ])("adding to %j the text %j gives %j", (list, typed, expected) => {
    expect(addWord(list, typed)).toEqual(expected);
  });

  it("removing drops every equal entry and nothing else", () => {
    expect(removeWord(["a", "b", "a", "A"], "a")).toEqual(["b", "A"]);
  });
});

describe("currencies", () => {
  const rows: CurrencyRow[] = [
    { code: "EUR", symbol: "€", display_name: "Euro", is_popular: true },
    { code: "GBP", symbol: "£", display_name: "British Pound", is_popular: true },
    { code: "MAD", symbol: "DH", display_name: "Moroccan Dirham", is_popular: false },
    { code: "SEK", symbol: "kr", display_name: "Swedish Krona", is_popular: false },
    { code: "USD", symbol: "$", display_name: "US Dollar", is_popular: true },
    { code: "XEU", symbol: "x", display_name: "Neutral Unit", is_popular: false },
  ];
  const found = (text: string) => rows.filter((r) => matchesSearch(r, text)).map((r) => r.code);

  it.each([
    ["", ["EUR", "GBP", "MAD", "SEK", "USD", "XEU"]],
    ["   ", ["EUR", "GBP", "MAD", "SEK", "USD", "XEU"]],
    ["eu", ["EUR", "XEU"]],
    ["EU", ["EUR", "XEU"]],
    [" dollar", ["USD"]],
    [" d", ["MAD", "USD"]],
    ["dh", []],
    ["dirham", ["MAD"]],
    ["kr", ["SEK"]],
    ["€", ["EUR"]],
    ["pound", ["GBP"]],
  ])("search %j finds %j", (text, codes) => {
    expect(found(text)).toEqual(codes);
  });

  it("a symbol in capitals never matches through the symbol", () => {
    expect(matchesSearch({ code: "AAA", symbol: "DH", display_name: "Test", is_popular: false }, "dh")).toBe(false);
    expect(matchesSearch({ code: "AAA", symbol: "DH", display_name: "Test", is_popular: false }, "DH")).toBe(false);
  });

  it("groups leave out selected codes and keep the read's order", () => {
    const groups = availableGroups(rows, ["USD", "MAD"], "");
    expect(groups.popular.map((r) => r.code)).toEqual(["EUR", "GBP"]);
    expect(groups.all.map((r) => r.code)).toEqual(["SEK", "XEU"]);
    expect(availableGroups(rows, ["EUR"], "eu").popular).toEqual([]);
  });

  it.each([
    [["USD", "EUR", "MAD"], 1, -1, ["EUR", "USD", "MAD"]],
    [["USD", "EUR", "MAD"], 1, 1, ["USD", "MAD", "EUR"]],
    [["USD", "EUR", "MAD"], 0, -1, ["USD", "EUR", "MAD"]],
    [["USD", "EUR", "MAD"], 2, 1, ["USD", "EUR", "MAD"]],
    [["ZZZ", "EUR"], 1, -1, ["EUR", "ZZZ"]],
  ] as const)("moving %j at %i by %i gives %j", (list, index, step, expected) => {
    expect(moveCode(list, index, step)).toEqual(expected);
  });

  it("adding appends once; removing drops the code", () => {
    expect(appendCode(["USD"], "EUR")).toEqual(["USD", "EUR"]);
    expect(appendCode(["USD", "EUR"], "USD")).toEqual(["USD", "EUR"]);
    expect(removeCode(["USD", "EUR"], "USD")).toEqual(["EUR"]);
    expect(removeCode(["USD"], "USD")).toEqual([]);
  });
});

describe("row order", () => {
  const row = (id: string, sort_order: number) => ({ id, sort_order });

  it.each([
    [[], 0],
    [[row("a", 0), row("b", 1), row("c", 5)], 6],
    [[row("a", -3)], -2],
    [[row("a", 2), row("b", 2)], 3],
  ])("after %j a new row gets %i", (rows, expected) => {
    expect(nextSortOrder(displayOrder(rows))).toBe(expected);
  });

  it("orders ascending and keeps the read's order for equal values", () => {
    expect(displayOrder([row("x", 2), row("a", 1), row("y", 2), row("b", 0)]).map((r) => r.id)).toEqual([
      "b",
      "a",
      "x",
      "y",
    ]);
  });

  it.each([
    [
      1,
      -1,
      [
        { id: "b", sort_order: 0 },
        { id: "a", sort_order: 1 },
      ],
    ],
    [
      1,
      1,
      [
        { id: "b", sort_order: 5 },
        { id: "c", sort_order: 1 },
      ],
    ],
    [0, -1, []],
    [2, 1, []],
  ] as const)("moving row %i by %i sends %j", (index, step, updates) => {
    expect(moveUpdates([row("a", 0), row("b", 1), row("c", 5)], index, step)).toEqual(updates);
  });

  it("moving between equal values exchanges equal values, so the order stays", () => {
    const rows = [row("a", 3), row("b", 3)];
    const updates = moveUpdates(rows, 0, 1);
    expect(updates).toEqual([
      { id: "a", sort_order: 3 },
      { id: "b", sort_order: 3 },
    ]);
    const after = rows.map((r) => ({ ...r, ...updates.find((u) => u.id === r.id) }));
    expect(displayOrder(after).map((r) => r.id)).toEqual(["a", "b"]);
  });
});

describe("dialog fields", () => {
  it.each([
    ["", null],
    ["   ", null],
    ["0", 0],
    ["12.5", 12.5],
    ["1e3", 1000],
    ["abc", null],
  ])("goal %j stores %j", (typed, stored) => {
    expect(parseGoal(typed)).toBe(stored);
  });

  it.each([
    ["", true],
    ["0", true],
    ["2500.5", true],
    ["-1", false],
    ["1e300", false],
    ["1000000000000", false],
    ["0.00001", false],
  ])("a wallet with the goal %j may be saved: %j", (goal, allowed) => {
    const form = { name: "Cash", icon: "", color_hex: "#007AFF", description: "", is_enabled: true, goal };
    expect(canSaveRow(form)).toBe(allowed);
  });

  it("writes the name as typed, an empty description as null, and only the kind's own columns", () => {
    const form = {
      name: " Pets ",
      icon: "pawprint.fill",
      color_hex: "#123456",
      description: "",
      is_enabled: false,
      goal: "0",
    };
    expect(rowFields("categories", form)).toEqual({
      name: " Pets ",
      icon: "pawprint.fill",
      color_hex: "#123456",
      description: null,
      is_enabled: false,
    });
    expect(rowFields("wallets", form)).toEqual({
      name: " Pets ",
      icon: "pawprint.fill",
      description: null,
      is_enabled: false,
      monthly_goal: 0,
    });
  });

  it.each([
    [
      "categories",
      null,
      { name: "", icon: "tag.fill", color_hex: "#007AFF", description: "", is_enabled: true, goal: "" },
    ],
    [
      "wallets",
      null,
      { name: "", icon: "wallet.bifold.fill", color_hex: "#007AFF", description: "", is_enabled: true, goal: "" },
    ],
    [
      "wallets",
      {
        id: "w",
        user_id: "u",
        name: "Cash",
        icon: "banknote.fill",
        color_hex: "#000000",
        description: null,
        is_enabled: false,
        is_protected: false,
        monthly_goal: 250.75,
        sort_order: 3,
      },
      { name: "Cash", icon: "banknote.fill", color_hex: "#000000", description: "", is_enabled: false, goal: "250.75" },
    ],
    [
      "categories",
      {
        id: "c",
        user_id: "u",
        name: "Odd",
        icon: "nope",
        color_hex: "#ABCDEF",
        description: "kept",
        is_enabled: true,
        is_protected: true,
        sort_order: 0,
      },
      { name: "Odd", icon: "nope", color_hex: "#ABCDEF", description: "kept", is_enabled: true, goal: "" },
    ],
  ] as const)("%s dialog opened on %j starts as %j", (kind, row, form) => {
    expect(formFromRow(kind, row)).toEqual(form);
  });
});
