// How the user menu names the signed-in user.

export interface MenuUser {
  email?: string | null;
  user_metadata?: { name?: unknown; full_name?: unknown } | null;
}

function nonEmpty(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

export function displayName(user: MenuUser): string {
  const meta = user.user_metadata ?? {};
  return nonEmpty(meta.name) ?? nonEmpty(meta.full_name) ?? (user.email ?? "").split("@")[0] ?? "";
}

export function userInitial(user: MenuUser): string {
  const first = user.email ? Array.from(user.email)[0] : undefined;
  return first ? first.toUpperCase() : "U";
}
