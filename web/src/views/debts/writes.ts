// The Debts view's writes; each makes the debt list read again when it succeeds.
import { INVALIDATES } from "../../backend/queries";
import type { Debt } from "../../backend/rows";
import { runUserWrite } from "../../backend/userWrite";
import { runWrite, type WriteTarget } from "../../backend/write";
import { randomUuid } from "../../lib/uuid";
import type { DebtFields } from "./debtRules";

export const insertDebt = (target: WriteTarget, fields: DebtFields) =>
  runUserWrite(target, INVALIDATES.debt, (client, userId) =>
    client.from("debts").insert({ ...fields, id: randomUuid(), user_id: userId }),
  );

export const updateDebt = (target: WriteTarget, id: string, fields: DebtFields) =>
  runUserWrite(target, INVALIDATES.debt, (client, userId) =>
    client.from("debts").update(fields).eq("id", id).eq("user_id", userId),
  );

/** Settles an open debt or reopens a settled one. */
export const toggleSettled = (target: WriteTarget, debt: Debt, now: Date) =>
  runWrite(target, INVALIDATES.debt, (client) =>
    client
      .from("debts")
      .update({
        is_settled: !debt.is_settled,
        settled_at: debt.is_settled ? null : now.toISOString(),
      })
      .eq("id", debt.id),
  );

/** Marks a debt deleted; the row stays in the table. */
export const deleteDebt = (target: WriteTarget, id: string, now: Date) =>
  runWrite(target, INVALIDATES.debt, (client) =>
    client.from("debts").update({ deleted_at: now.toISOString() }).eq("id", id),
  );
