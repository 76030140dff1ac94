// @vitest-environment node
import { ESLint } from "eslint";
import path from "node:path";
import { describe, expect, it } from "vitest";

// The project's own lint set-up, run on code placed at paths inside src.
const eslint = new ESLint({ cwd: path.resolve(import.meta.dirname, "..") });

async function layerMessages(file: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: path.resolve(import.meta.dirname, "../src", file) });
  return (result?.messages ?? []).filter((m) => m.ruleId === "quibra/layers").map((m) => m.message);
}

describe("layer rule", { timeout: 60_000 }, () => {
  it.each([
    ["views/home/Part.tsx", 'import { StatsPage } from "../stats/StatsPage";', "no view imports another view"],
    ["views/home/Part.tsx", 'export { Thing } from "../../app/views";', "views/ may not import app/"],
    ["views/home/Part.tsx", 'void import("../settings/writes");', "no view imports another view"],
    ["ui/Part.tsx", 'import { AppSidebar } from "../shell/AppSidebar";', "ui/ may not import shell/"],
    [
      "shell/Part.tsx",
      'import { SettingsPage } from "../views/settings/SettingsPage";',
      "shell/ may not import views/",
    ],
    ["backend/part.ts", 'import { Button } from "../ui/Button";', "backend/ may not import ui/"],
    ["router/part.ts", 'import { useSession } from "../backend/useSession";', "router/ may not import backend/"],
    ["lib/part.ts", 'import { useState } from "react";', "lib/ holds plain modules without React"],
    ["lib/part.ts", 'import { Tag } from "lucide-react";', "lib/ holds plain modules without React"],
    ["expense/part.ts", 'import { useMemo } from "react";', "expense/ holds plain modules without React"],
    ["expense/part.ts", 'import { Button } from "../ui/Button";', "expense/ may not import ui/"],
    ["lib/part.ts", 'import { usdAtSave } from "../expense/draft";', "lib/ may not import expense/"],
  ])("%s: %s is refused", async (file, code, reason) => {
    expect(await layerMessages(file, code)).toEqual([expect.stringContaining(reason)]);
  });

  it.each([
    ["views/home/Part.tsx", 'import { addWord } from "./dictionary";'],
    ["views/home/Part.tsx", 'import { AccountShell } from "../../shell/AccountShell";'],
    ["views/home/Part.tsx", 'import { BUILD_SETTINGS } from "../../config";'],
    ["shell/Part.tsx", 'import { Link } from "../router/router";'],
    ["ui/Part.tsx", 'import { useLocale } from "../i18n/I18nProvider";'],
    ["lib/part.ts", 'import { randomUuid } from "./uuid";'],
    ["expense/part.ts", 'import type { Expense } from "../backend/rows";'],
    ["views/voice/Part.tsx", 'import { expenseColumns } from "../../expense/draft";'],
    ["app/Part.tsx", 'import SettingsPage from "../views/settings/SettingsPage";'],
  ])("%s: %s is allowed", async (file, code) => {
    expect(await layerMessages(file, code)).toEqual([]);
  });
});
