// The fields of the category and wallet dialogs and what they write.
import type { Category, Wallet } from "../../backend/rows";
import { isStorableAmount } from "../../lib/money";
import type { CategoryFields, ListKind, WalletFields } from "./writes";

export const CATEGORY_COLORS = [
  "#007AFF",
  "#34C759",
  "#FF9500",
  "#FF3B30",
  "#5856D6",
  "#AF52DE",
  "#FF2D55",
  "#A2845E",
  "#6A9B5E",
  "#5B7BA8",
  "#CC7A3A",
  "#B89840",
  "#8E6B99",
  "#C45B4F",
  "#C46B78",
  "#8A847B",
] as const;

export interface RowForm {
  name: string;
  icon: string;
  color_hex: string;
  description: string;
  is_enabled: boolean;
  /** The monthly goal as typed; wallets only. */
  goal: string;
}

export function formFromRow(kind: ListKind, row: Category | Wallet | null): RowForm {
  if (!row) {
    return {
      name: "",
      icon: kind === "categories" ? "tag.fill" : "wallet.bifold.fill",
      color_hex: "#007AFF",
      description: "",
      is_enabled: true,
      goal: "",
    };
  }
  const goal = "monthly_goal" in row && row.monthly_goal !== null ? String(row.monthly_goal) : "";
  return {
    name: row.name,
    icon: row.icon,
    color_hex: row.color_hex,
    description: row.description ?? "",
    is_enabled: row.is_enabled,
    goal,
  };
}

/** A goal a dialog may save: none (also what an unreadable one stores), or an amount of 0 or more that the backend keeps. */
export function isAllowedGoal(text: string): boolean {
  const value = parseGoal(text);
  return value === null || (value >= 0 && isStorableAmount(value));
}

/** Whether a dialog may save its form. */
export function canSaveRow(form: RowForm): boolean {
  return form.name.trim() !== "" && isAllowedGoal(form.goal);
}

/** An empty or unreadable goal stores none; a typed 0 stores 0. */
export function parseGoal(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/** The columns a dialog writes; the name as typed, an empty description as null. */
export function rowFields(kind: ListKind, form: RowForm): CategoryFields | WalletFields {
  const common = {
    name: form.name,
    icon: form.icon,
    description: form.description === "" ? null : form.description,
    is_enabled: form.is_enabled,
  };
  return kind === "categories"
    ? { ...common, color_hex: form.color_hex }
    : { ...common, monthly_goal: parseGoal(form.goal) };
}
