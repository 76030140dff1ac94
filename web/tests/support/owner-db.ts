// The database owner's hand on the local backend's PostgreSQL, for the few arrangements no user
// may make (shared tables, administrator flags, a missing settings row). Rows are typed objects;
// the statements are built here, with every value passed as one quoted JSON document.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { TableName, Tables } from "../../src/backend/rows";

const dataDir = process.env.QUIBRA_BACKEND_DATA ?? join(import.meta.dirname, "../../../.local/backend");

/** The running cluster's port, as PostgreSQL records it beside its data. */
function pgPort(): string {
  try {
    const port = readFileSync(join(dataDir, "pg", "postmaster.pid"), "utf8")
      .split("\n")[3]
      ?.trim();
    if (port) return port;
  } catch {
    // No pid file: fall back to the setting the backend was started with.
  }
  return process.env.QUIBRA_PG_PORT ?? "54322";
}

function run(statement: string): string[] {
  const args = ["-X", "-q", "-tA", "-v", "ON_ERROR_STOP=1", "-h", join(dataDir, "run"), "-p", pgPort()];
  args.push("-U", "postgres", "-d", "quibra", "-c", statement);
  const psql = "/usr/lib/postgresql/15/bin/psql";
  const out =
    process.getuid?.() === 0
      ? execFileSync("runuser", ["-u", "postgres", "--", psql, ...args], { encoding: "utf8" })
      : execFileSync(psql, args, { encoding: "utf8" });
  return out.split("\n").filter((line) => line.trim() !== "");
}

const literal = (text: string) => `'${text.replace(/'/g, "''")}'`;
const identifier = (name: string) => `"${name.replace(/"/g, '""')}"`;

/** The columns of a typed row, and the row as one record of the table's own type. */
function record<K extends TableName>(table: K, row: Partial<Tables[K]>) {
  const columns = Object.keys(row).map(identifier).join(", ");
  const source = `json_populate_record(NULL::public.${identifier(table)}, ${literal(JSON.stringify(row))})`;
  return { columns, source };
}

function where<K extends TableName>(table: K, match: Partial<Tables[K]>): string {
  const { source } = record(table, match);
  return Object.keys(match)
    .map((column) => `${identifier(column)} = (SELECT ${identifier(column)} FROM ${source})`)
    .join(" AND ");
}

export const ownerDb = {
  /** Inserts a row, or leaves the one with the same key as it is. */
  insert<K extends TableName>(table: K, row: Partial<Tables[K]>): void {
    const { columns, source } = record(table, row);
    run(`INSERT INTO public.${identifier(table)} (${columns}) SELECT ${columns} FROM ${source} ON CONFLICT DO NOTHING`);
  },

  update<K extends TableName>(table: K, match: Partial<Tables[K]>, change: Partial<Tables[K]>): void {
    const { columns, source } = record(table, change);
    run(
      `UPDATE public.${identifier(table)} SET (${columns}) = (SELECT ${columns} FROM ${source}) WHERE ${where(table, match)}`,
    );
  },

  delete<K extends TableName>(table: K, match: Partial<Tables[K]>): void {
    run(`DELETE FROM public.${identifier(table)} WHERE ${where(table, match)}`);
  },

  /**
   * Makes every write of one user's rows into `table` fail, as a broken backend would, until
   * the returned function is called. Other users' writes are untouched.
   */
  failWritesOf(table: TableName, userId: string): () => void {
    const name = identifier(`fail_${table}_${userId.replace(/[^0-9a-f]/g, "")}`);
    run(
      `CREATE FUNCTION public.${name}() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN ` +
        `IF NEW.user_id::text = ${literal(userId)} THEN RAISE EXCEPTION 'write refused for the test'; END IF; ` +
        `RETURN NEW; END $$`,
    );
    run(
      `CREATE TRIGGER ${name} BEFORE INSERT OR UPDATE ON public.${identifier(table)} FOR EACH ROW EXECUTE FUNCTION public.${name}()`,
    );
    return () => {
      run(`DROP TRIGGER ${name} ON public.${identifier(table)}`);
      run(`DROP FUNCTION public.${name}()`);
    };
  },
};
