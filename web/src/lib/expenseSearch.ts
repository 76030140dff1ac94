// Finding and ordering expenses on Home: the search folds case, accents and Arabic vowel marks
// on both sides, and every word typed must appear somewhere in the expense's texts.
import { foldText } from "./foldText";
import { listConversion, type ConvertibleExpense } from "./money";

export interface SearchableExpense extends ConvertibleExpense {
  item: string;
  merchant: string | null;
  note: string | null;
  category_id: string | null;
  wallet_id: string | null;
  date: string;
}

export const SORT_KEYS = ["date", "amount", "item", "category"] as const;
export type SortKey = (typeof SORT_KEYS)[number];
export interface SortOrder {
  key: SortKey;
  descending: boolean;
}
/** The order of the read: newest date first. */
export const DEFAULT_SORT: SortOrder = { key: "date", descending: true };

/** One expense's folded text: item, merchant, note, category and wallet names. */
function searchText(
  e: SearchableExpense,
  categoryNames: ReadonlyMap<string, string>,
  walletNames: ReadonlyMap<string, string>,
): string {
  return foldText(
    [
      e.item,
      e.merchant ?? "",
      e.note ?? "",
      (e.category_id && categoryNames.get(e.category_id)) || "",
      (e.wallet_id && walletNames.get(e.wallet_id)) || "",
    ].join("\n"),
  );
}

/**
 * The folded texts of `expenses[from..to)`, each folded the first time a search scans it: a
 * search scans the shown days, so the first keystroke need not fold years of history.
 */
export function lazySearchTexts(
  expenses: readonly SearchableExpense[],
  categoryNames: ReadonlyMap<string, string>,
  walletNames: ReadonlyMap<string, string>,
): (from: number, to: number) => string[] {
  const folded: (string | undefined)[] = [];
  return (from, to) => {
    const texts: string[] = [];
    for (let i = from; i < to; i++) texts.push((folded[i] ??= searchText(expenses[i]!, categoryNames, walletNames)));
    return texts;
  };
}

/** The expenses whose text holds every word of the query; all of them for a blank query. */
export function searchExpenses<E>(expenses: readonly E[], texts: readonly string[], query: string): readonly E[] {
  const words = foldText(query).split(" ").filter(Boolean);
  if (words.length === 0) return expenses;
  const found: E[] = [];
  for (let i = 0; i < expenses.length; i++) {
    const text = texts[i]!;
    if (words.every((w) => text.includes(w))) found.push(expenses[i]!);
  }
  return found;
}

/**
 * The list in the chosen order; ties keep the order of the read. Amounts compare in the main
 * currency, texts by the view's locale without regard to case or accents.
 */
export function sortExpenses<E extends SearchableExpense>(
  expenses: readonly E[],
  order: SortOrder,
  context: { mainRate: number; categoryNames: ReadonlyMap<string, string>; locale: string },
): readonly E[] {
  if (order.key === "date" && order.descending) return expenses;
  const direction = order.descending ? -1 : 1;
  const collator = new Intl.Collator(context.locale, { sensitivity: "base", numeric: true });
  const keyed = expenses.map((expense, index) => ({ expense, index }));
  const categoryOf = (e: E) => (e.category_id && context.categoryNames.get(e.category_id)) || "";
  let compare: (a: E, b: E) => number;
  switch (order.key) {
    case "date":
      compare = (a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0);
      break;
    case "amount":
      compare = (a, b) => listConversion(a, context.mainRate) - listConversion(b, context.mainRate);
      break;
    case "item":
      compare = (a, b) => collator.compare(a.item, b.item);
      break;
    case "category":
      compare = (a, b) => collator.compare(categoryOf(a), categoryOf(b));
      break;
  }
  keyed.sort((a, b) => direction * compare(a.expense, b.expense) || a.index - b.index);
  return keyed.map((k) => k.expense);
}
