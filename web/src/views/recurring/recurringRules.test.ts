// Runs under a zone west of UTC and under one east of it; clocks are fixed local wall times.
import { describe, expect, it } from "vitest";
import type { RecurringExpense } from "../../backend/rows";
import { canSaveRecurring, formFromRecurring, nameOrId, newRecurringForm, recurringFields } from "./recurringRules";

const CHOICES = {
  currencies: ["EUR", "USD"],
  categories: [{ id: "food" }, { id: "rent" }],
  wallets: [{ id: "cash" }],
};

describe("a new entry", () => {
  it.each([
    ["31 January", new Date(2025, 0, 31, 9), "2025-03-03"],
    ["31 January of a leap year", new Date(2024, 0, 31, 9), "2024-03-02"],
    ["15 April late in the evening", new Date(2025, 3, 15, 23, 45), "2025-05-15"],
  ])("on %s is due %s", (_, now, expected) => {
    expect(newRecurringForm(CHOICES, now)).toEqual({
      amount: "",
      currency: "EUR",
      item: "",
      categoryId: "food",
      walletId: "cash",
      merchant: "",
      note: "",
      frequency: "monthly",
      nextDueDate: expected,
    });
  });

  it("falls back without enabled choices", () => {
    const form = newRecurringForm({ currencies: [], categories: [], wallets: [] }, new Date(2025, 3, 15, 9));
    expect([form.currency, form.categoryId, form.walletId]).toEqual(["USD", "other", "personal"]);
  });
});

const ROW: RecurringExpense = {
  id: "r",
  user_id: "u",
  amount: 12.5,
  currency: "MAD",
  item: "Rent",
  category_id: "disabled-category",
  wallet_id: "cash",
  merchant: null,
  note: null,
  frequency: "monthly",
  day_of_month: 1,
  next_due_date: "2025-06-01",
  is_active: true,
  deleted_at: null,
};

describe("saving", () => {
  it.each([
    ["2025-08-31", 31],
    ["2025-02-28", 28],
  ])("a due day of %s is written with day number %i", (nextDueDate, day) => {
    const fields = recurringFields({ ...formFromRecurring(ROW), nextDueDate });
    expect(fields).toMatchObject({
      next_due_date: nextDueDate,
      day_of_month: day,
      category_id: "disabled-category",
    });
  });

  it("trims the texts and writes empty ones as null", () => {
    const fields = recurringFields({
      ...formFromRecurring(ROW),
      item: "  Rent ",
      merchant: "   ",
      note: " keys ",
    });
    expect(fields).toMatchObject({ item: "Rent", merchant: null, note: "keys" });
  });

  it.each([
    ["0", "Rent", "2025-06-01", false],
    ["12", " ", "2025-06-01", false],
    ["12", "Rent", "", false],
    ["12", "Rent", "2025-06-01", true],
  ])("amount %j, item %j, due %j may be saved: %s", (amount, item, nextDueDate, expected) => {
    expect(canSaveRecurring({ ...formFromRecurring(ROW), amount, item, nextDueDate })).toBe(expected);
  });
});

describe("names of categories and wallets", () => {
  const rows = [{ id: "food", name: "Food" }];
  it.each([
    ["food", "Food"],
    ["disabled-category", "disabled-category"],
  ])("%s shows as %s", (id, expected) => {
    expect(nameOrId(id, rows)).toBe(expected);
  });
});
