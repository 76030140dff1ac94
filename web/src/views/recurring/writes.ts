// The Recurring view's writes; each makes the combined read run again when it succeeds.
import { INVALIDATES } from "../../backend/queries";
import type { RecurringExpense } from "../../backend/rows";
import { runUserWrite } from "../../backend/userWrite";
import { runWrite, type WriteTarget } from "../../backend/write";
import { randomUuid } from "../../lib/uuid";
import type { RecurringFields } from "./recurringRules";

export const insertRecurring = (target: WriteTarget, fields: RecurringFields) =>
  runUserWrite(target, INVALIDATES.recurring, (client, userId) =>
    client.from("recurring_expenses").insert({
      ...fields,
      id: randomUuid(),
      user_id: userId,
      is_active: true,
    }),
  );

export const updateRecurring = (target: WriteTarget, id: string, fields: RecurringFields) =>
  runUserWrite(target, INVALIDATES.recurring, (client, userId) =>
    client.from("recurring_expenses").update(fields).eq("id", id).eq("user_id", userId),
  );

/** Pauses a running entry or runs a paused one again; nothing else changes. */
export const toggleActive = (target: WriteTarget, row: RecurringExpense) =>
  runWrite(target, INVALIDATES.recurring, (client) =>
    client.from("recurring_expenses").update({ is_active: !row.is_active }).eq("id", row.id),
  );

/** Marks an entry deleted; the row stays in the table. */
export const deleteRecurring = (target: WriteTarget, id: string, now: Date) =>
  runWrite(target, INVALIDATES.recurring, (client) =>
    client.from("recurring_expenses").update({ deleted_at: now.toISOString() }).eq("id", id),
  );
