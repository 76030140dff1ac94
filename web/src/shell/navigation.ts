// The signed-in area's navigation entries and the rule that marks the current one.

export type NavIconName = "home" | "stats" | "debts" | "recurring" | "integrations" | "settings";

export interface NavEntry {
  /** Key under `account.nav`. */
  labelKey: string;
  path: string;
  icon: NavIconName;
  /** Also active on every path below its own. */
  isPrefix: boolean;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { labelKey: "expenses", path: "/account", icon: "home", isPrefix: false },
  { labelKey: "dashboard", path: "/account/dashboard", icon: "stats", isPrefix: false },
  { labelKey: "debts", path: "/account/debts", icon: "debts", isPrefix: false },
  { labelKey: "recurring", path: "/account/recurring", icon: "recurring", isPrefix: false },
  { labelKey: "integrations", path: "/account/integrations", icon: "integrations", isPrefix: false },
  { labelKey: "settings", path: "/account/settings", icon: "settings", isPrefix: true },
];

/** Administrator pages live elsewhere; their labels are fixed English texts. */
export const ADMIN_ENTRIES: readonly { label: string; path: string }[] = [
  { label: "Dashboard", path: "/account/admin" },
  { label: "Transcription Map", path: "/account/admin/transcription" },
];

export const ADMIN_PREFIX = "/account/admin";

function trimSlash(path: string): string {
  return path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path;
}

function isUnder(path: string, prefix: string): boolean {
  const current = trimSlash(path);
  return current === prefix || current.startsWith(`${prefix}/`);
}

/** Whether an entry is highlighted for the current path (without locale prefix). */
export function isEntryActive(entry: Pick<NavEntry, "path" | "isPrefix">, currentPath: string): boolean {
  return entry.isPrefix ? isUnder(currentPath, entry.path) : trimSlash(currentPath) === entry.path;
}

export function isAdminPath(currentPath: string): boolean {
  return isUnder(currentPath, ADMIN_PREFIX);
}

/** The shell frames every page of the signed-in area. */
export function isAccountPath(currentPath: string): boolean {
  return isUnder(currentPath, "/account");
}
