// Spending by category, the one summary Home and Stats draw their ring, bars and breakdown from.
import type { Category } from "../backend/rows";
import { UNCATEGORIZED, UNCATEGORIZED_COLOR } from "../lib/categories";
import { roundHalfUp } from "../lib/money";

export interface CategorySpending {
  /** The category id, or UNCATEGORIZED for expenses without an enabled category. */
  key: string;
  /** The enabled category's name, or null for "Uncategorized". */
  name: string | null;
  color: string;
  /** Unrounded sum in the main currency. */
  amount: number;
  /** Share of the total in per cent; 0 when the total is 0. */
  percentage: number;
}

/** What the charts take: a row with the text to show. */
export interface CategoryBar {
  key: string;
  label: string;
  color: string;
  amount: number;
}

/**
 * Adds converted amounts per category inside a view's own pass over its expenses, then gives
 * the rows largest first; equal amounts keep the order their categories were first met.
 */
export class CategoryTally {
  private readonly sums = new Map<string, number>();

  add(categoryId: string | null, value: number): void {
    const key = categoryId ?? UNCATEGORIZED;
    this.sums.set(key, (this.sums.get(key) ?? 0) + value);
  }

  rows(categories: readonly Pick<Category, "id" | "name" | "color_hex">[], total: number): CategorySpending[] {
    const enabled = new Map(categories.map((c) => [c.id, c]));
    return (
      [...this.sums]
        .map(([key, amount]): CategorySpending => {
          const category = enabled.get(key);
          return {
            key,
            name: category?.name ?? null,
            color: category?.color_hex || UNCATEGORIZED_COLOR,
            amount,
            percentage: total === 0 ? 0 : (amount / total) * 100,
          };
        })
        // Sorting is stable, so equal amounts keep the order in which they were first met.
        .sort((a, b) => b.amount - a.amount)
    );
  }
}

/** The rows as the charts draw them: "Uncategorized" in the view's language, amounts in cents. */
export function categoryBars(rows: readonly CategorySpending[], uncategorized: string): CategoryBar[] {
  return rows.map((row) => ({
    key: row.key,
    label: row.name ?? uncategorized,
    color: row.color,
    amount: roundHalfUp(row.amount, 2),
  }));
}
