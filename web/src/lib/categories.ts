// The group of expenses without an enabled category, shared by every view that groups by category.

export const UNCATEGORIZED = "_uncategorized";
export const UNCATEGORIZED_COLOR = "#a1a1aa";
