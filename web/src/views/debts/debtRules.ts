// What the Debts view shows of a row and the form it edits, apart from drawing.
import type { Debt, DebtDirection } from "../../backend/rows";
import { dayStart } from "../../lib/dates";
import { isPositiveAmount, plainDecimal } from "../../lib/money";

export const DIRECTIONS = ["unspecified", "owed_by_me", "owed_to_me"] as const satisfies readonly DebtDirection[];

const DIRECTION_KEYS = {
  unspecified: "directions.unspecified",
  owed_by_me: "directions.owedByMe",
  owed_to_me: "directions.owedToMe",
} as const;

/** The catalog key of a stored direction; anything unknown reads as "not specified". */
export function directionKey(direction: string): (typeof DIRECTION_KEYS)[DebtDirection] {
  return DIRECTION_KEYS[direction as DebtDirection] ?? DIRECTION_KEYS.unspecified;
}

/**
 * Overdue once the whole local due day is over: a debt due today is not overdue at
 * 23:59:59, and is from the next midnight on. A settled debt never is.
 */
export function isOverdue(debt: Pick<Debt, "is_settled" | "due_date">, now: Date): boolean {
  if (debt.is_settled || !debt.due_date) return false;
  const start = dayStart(debt.due_date);
  if (!start) return false;
  const nextDay = new Date(start);
  nextDay.setDate(start.getDate() + 1);
  return now.getTime() >= nextDay.getTime();
}

export type DebtBadge =
  { kind: "settled" } | { kind: "overdue" } | { kind: "direction"; key: ReturnType<typeof directionKey> };

export function debtBadge(debt: Pick<Debt, "is_settled" | "due_date" | "direction">, now: Date): DebtBadge {
  if (debt.is_settled) return { kind: "settled" };
  if (isOverdue(debt, now)) return { kind: "overdue" };
  return { kind: "direction", key: directionKey(debt.direction) };
}

/** Active then settled, each keeping the order of the list as read. */
export function groupDebts<T extends Pick<Debt, "is_settled">>(debts: readonly T[]): { active: T[]; settled: T[] } {
  return {
    active: debts.filter((debt) => !debt.is_settled),
    settled: debts.filter((debt) => debt.is_settled),
  };
}

export interface DebtForm {
  amount: string;
  currency: string;
  description: string;
  person: string;
  /** As stored, so that an unknown value is written back unless another is picked. */
  direction: string;
  dueDate: string;
}

export function newDebtForm(currencies: readonly string[]): DebtForm {
  return {
    amount: "",
    currency: currencies[0] ?? "USD",
    description: "",
    person: "",
    direction: "unspecified",
    dueDate: "",
  };
}

export function formFromDebt(debt: Debt): DebtForm {
  return {
    amount: plainDecimal(debt.amount),
    currency: debt.currency,
    description: debt.description,
    person: debt.person ?? "",
    direction: debt.direction,
    dueDate: debt.due_date ?? "",
  };
}

export function canSaveDebt(form: DebtForm): boolean {
  return isPositiveAmount(form.amount) && form.description.trim() !== "";
}

export type DebtFields = Pick<Debt, "amount" | "currency" | "description" | "person" | "direction" | "due_date">;

export function debtFields(form: DebtForm): DebtFields {
  const person = form.person.trim();
  return {
    amount: Number(form.amount),
    currency: form.currency,
    description: form.description.trim(),
    person: person === "" ? null : person,
    direction: form.direction as DebtDirection,
    due_date: form.dueDate === "" ? null : form.dueDate,
  };
}
