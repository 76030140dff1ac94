import { describe, it, expect } from "vitest";
import { IntlMessageFormat } from "intl-messageformat";
import { LOCALES, type Locale } from "./locales";
import en from "./messages/en.json";
import fr from "./messages/fr.json";
import es from "./messages/es.json";
import ar from "./messages/ar.json";

type Tree = { [key: string]: unknown };

const catalogs: Record<Locale, Tree> = { en, fr, es, ar };

// AST element kinds of the ICU parser; anything else (plural, select, number,
// date, '#') is outside the catalog syntax.
const LITERAL = 0;
const ARGUMENT = 1;
const TAG = 8;

// The only English texts that take arguments, with the arguments they take.
const ENGLISH_PLACEHOLDERS: Record<string, string[]> = {
  "footer.copyright": ["year"],
  "account.dashboard.periodLabel": ["from", "to"],
  "account.dashboard.expenseCount": ["count"],
  "account.expenses.ofGoal": ["goal"],
  "account.expenses.pageStatus": ["page", "total"],
  "account.voiceExpense.confirm": ["count"],
  "account.voiceExpense.savedDescription": ["count"],
  "account.voiceExpense.serviceErrors.languageNeedsService": ["language"],
  "account.voiceExpense.serviceErrors.languageNotRead": ["language"],
  "account.voiceExpense.serviceErrors.serviceRateLimited": ["seconds"],
  "account.voiceExpense.serviceErrors.speechPreparing": ["percent"],
  "account.voiceExpense.serviceErrors.speechBusy": ["seconds"],
  "account.recurring.next": ["date"],
  "account.integrations.delivery.testRateLimited": ["seconds"],
  "account.updater.title": ["version"],
  "account.find.sortBy": ["column"],
  "account.import.limit": ["size"],
  "account.import.problem.tooLarge": ["size"],
  "account.import.column": ["number"],
  "account.import.createNamed": ["name"],
  "account.import.firstRows": ["count"],
  "account.import.refusedLine": ["line", "reason"],
  "account.import.moreRefused": ["count"],
  "account.import.importButton": ["count"],
  "account.import.saving": ["done", "total"],
  "account.import.failed": ["done", "total"],
  "account.import.cancelled": ["done", "total"],
  "account.import.finished": ["count"],
  "account.import.undone": ["count"],
  "account.import.undoFailed": ["count"],
  "account.import.headerLineOption": ["line", "text"],
  "account.import.feeItem": ["item"],
  "account.import.hint.date": ["column"],
  "account.import.hint.dateNone": ["column"],
  "account.import.hint.amount": ["column"],
  "account.import.hint.amountNone": ["column"],
  "account.import.useChoice": ["choice"],
  "account.integrations.delivery.reasons.http_status": ["detail"],
  "account.integrations.delivery.reasons.not_public": ["detail"],
  "account.integrations.delivery.reasons.unresolved": ["detail"],
  "account.integrations.delivery.reasons.connect_failed": ["detail"],
};

interface Flat {
  texts: Map<string, string>;
  // Dotted paths whose value is neither a text nor a non-empty namespace.
  malformed: string[];
}

function flatten(tree: Tree, prefix = "", out: Flat = { texts: new Map(), malformed: [] }): Flat {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix + key;
    if (typeof value === "string") {
      out.texts.set(path, value);
    } else if (value && typeof value === "object" && !Array.isArray(value) && Object.keys(value).length > 0) {
      flatten(value as Tree, path + ".", out);
    } else {
      out.malformed.push(path);
    }
  }
  return out;
}

interface Shape {
  args: string[];
  tags: string[];
  unsupported: number[];
}

function shapeOf(text: string, locale: string): Shape {
  const shape: Shape = { args: [], tags: [], unsupported: [] };
  const walk = (elements: ReturnType<IntlMessageFormat["getAst"]>) => {
    for (const el of elements) {
      if (el.type === LITERAL) continue;
      if (el.type === ARGUMENT) shape.args.push(el.value);
      else if (el.type === TAG) {
        shape.tags.push(el.value);
        walk(el.children);
      } else shape.unsupported.push(el.type);
    }
  };
  walk(new IntlMessageFormat(text, locale).getAst());
  shape.args.sort();
  shape.tags.sort();
  return shape;
}

// Formats a text with each argument standing for itself and each tag
// re-emitted, so a correctly written text comes back unchanged: an apostrophe
// or brace swallowed by ICU quoting shows up as a difference.
function roundTrip(text: string, locale: string): string {
  const { args, tags } = shapeOf(text, locale);
  const values: Record<string, string | ((chunks: string[]) => string)> = {};
  for (const name of args) values[name] = `{${name}}`;
  for (const name of tags) values[name] = (chunks) => `<${name}>${chunks.join("")}</${name}>`;
  const result = new IntlMessageFormat(text, locale).format(values);
  return Array.isArray(result) ? result.join("") : String(result);
}

const english = flatten(en).texts;

describe("English catalog", () => {
  it("takes arguments exactly in the texts that need them", () => {
    const found: Record<string, string[]> = {};
    for (const [path, text] of english) {
      const { args } = shapeOf(text, "en");
      if (args.length > 0) found[path] = args;
    }
    const expected = Object.fromEntries(
      Object.entries(ENGLISH_PLACEHOLDERS).map(([path, args]) => [path, [...args].sort()]),
    );
    expect(found).toEqual(expected);
  });

  it("emphasises only “stupidly simple” in the home description", () => {
    const withTags = [...english].filter(([, text]) => shapeOf(text, "en").tags.length > 0);
    expect(withTags).toEqual([["home.description", expect.stringContaining("<bold>stupidly simple</bold>")]]);
    expect(shapeOf(english.get("home.description")!, "en").tags).toEqual(["bold"]);
  });
});

describe.each(LOCALES.map((l) => l.code))("%s catalog", (locale) => {
  const catalog = catalogs[locale];
  const { texts, malformed } = flatten(catalog);

  it("holds only texts and non-empty namespaces", () => {
    expect(malformed).toEqual([]);
  });

  it("has exactly the English keys", () => {
    const missing = [...english.keys()].filter((path) => !texts.has(path));
    const extra = [...texts.keys()].filter((path) => !english.has(path));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
  });

  it("parses every text and renders it as written, with no plural or select forms", () => {
    const problems: Record<string, string> = {};
    for (const [path, text] of texts) {
      try {
        const { unsupported } = shapeOf(text, locale);
        const rendered = unsupported.length > 0 ? undefined : roundTrip(text, locale);
        if (rendered === undefined) problems[path] = `unsupported element types ${unsupported.join(", ")}`;
        else if (rendered !== text) problems[path] = `renders as ${JSON.stringify(rendered)}`;
      } catch (error) {
        problems[path] = String(error);
      }
    }
    expect(problems).toEqual({});
  });

  it("uses the same placeholders and rich tags as English in every text", () => {
    const differences: Record<string, { expected: Shape; actual: Shape }> = {};
    for (const [path, text] of texts) {
      const source = english.get(path);
      if (source === undefined) continue;
      try {
        const expected = shapeOf(source, "en");
        const actual = shapeOf(text, locale);
        if (JSON.stringify(expected) !== JSON.stringify(actual)) differences[path] = { expected, actual };
      } catch {
        // Reported by the parsing check.
      }
    }
    expect(differences).toEqual({});
  });

  it("has no empty text and keeps the English edges", () => {
    // A leading space joins a text to the one the view sets before it.
    const problems: Record<string, string> = {};
    for (const [path, text] of texts) {
      const source = english.get(path) ?? "";
      if (text.trim() === "") problems[path] = "empty";
      else if (/\s$/.test(text)) problems[path] = "trailing whitespace";
      else if (/^\s/.test(text) !== /^\s/.test(source)) problems[path] = "leading space differs from English";
    }
    expect(problems).toEqual({});
  });
});
