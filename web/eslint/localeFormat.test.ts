// @vitest-environment node
import { ESLint } from "eslint";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { MESSAGES } from "./localeFormat.js";

const eslint = new ESLint({ cwd: path.resolve(import.meta.dirname, "..") });

async function messages(file: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: path.resolve(import.meta.dirname, "../src", file) });
  return (result?.messages ?? []).filter((m) => m.ruleId === "quibra-locale/locale-format").map((m) => m.message);
}

describe("locale format rule", { timeout: 60_000 }, () => {
  it.each([
    [
      "views/home/Part.tsx",
      'export const f = new Intl.DateTimeFormat(undefined, { month: "short" });',
      MESSAGES.noLocale,
    ],
    ["ui/Part.tsx", "export const f = new Intl.NumberFormat();", MESSAGES.noLocale],
    ["lib/intl.ts", "export const f = new Intl.NumberFormat([]);", MESSAGES.noLocale],
    [
      "views/stats/Part.tsx",
      'export const f = (l: string) => new Intl.NumberFormat(l, { style: "percent" });',
      MESSAGES.formatter,
    ],
    ["shell/Part.tsx", "export const f = (l: string) => Intl.DateTimeFormat(l);", MESSAGES.formatter],
    ["views/debts/Part.tsx", "export const f = (n: number) => n.toLocaleString();", MESSAGES.localeMethod],
    ["views/debts/Part.tsx", 'export const f = (d: Date) => d.toLocaleDateString("ar");', MESSAGES.localeMethod],
    ["lib/part.ts", 'export const M = ["Jan", "Feb", "Mar", "Apr"];', MESSAGES.months],
    ["views/stats/Part.tsx", 'export const M = ["January", "February", "March"];', MESSAGES.months],
  ])("%s: %s is refused", async (file, code, reason) => {
    expect(await messages(file, code)).toEqual([reason]);
  });

  it.each([
    ["lib/intl.ts", "export const f = (l: string) => new Intl.NumberFormat(l);"],
    ["lib/part.ts", "export const c = (l: string) => new Intl.Collator(l, { numeric: true });"],
    ["views/voice/Part.ts", 'export const d = (l: string) => new Intl.DisplayNames([l], { type: "language" });'],
    ["views/home/Part.tsx", 'export const TABS = ["today", "may", "later"];'],
  ])("%s: %s passes", async (file, code) => {
    expect(await messages(file, code)).toEqual([]);
  });
});
