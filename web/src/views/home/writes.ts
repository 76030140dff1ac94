// Home's writes to `expenses`, each one request through the shared write path; on success the
// expense list is read again wherever it is shown.
import { INVALIDATES } from "../../backend/queries";
import { errorRecord, failure } from "../../backend/result";
import { runWrite, type WriteTarget } from "../../backend/write";
import type { ExpenseFields } from "./expenseForm";

/** Adds an expense for the signed-in user; no user, no write. */
export const insertExpense = (target: WriteTarget, fields: ExpenseFields) =>
  runWrite(target, INVALIDATES.expense, async (client) => {
    const { user, error } = await client.auth.getUser();
    if (!user) return failure<null>(error ?? errorRecord("Not signed in"), 401);
    return client.from("expenses").insert({ user_id: user.id, ...fields });
  });

export const updateExpense = (target: WriteTarget, id: string, fields: ExpenseFields) =>
  runWrite(target, INVALIDATES.expense, (client) => client.from("expenses").update(fields).eq("id", id));

/** Marks an expense deleted; the row stays in the table. */
export const deleteExpense = (target: WriteTarget, id: string, now: Date) =>
  runWrite(target, INVALIDATES.expense, (client) =>
    client.from("expenses").update({ deleted_at: now.toISOString() }).eq("id", id),
  );
