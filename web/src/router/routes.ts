// Every page path of the site inside a locale, without prefix and without trailing slash. Which
// view draws each path is app/views.ts's business, so this table stays below the views.
export const ROUTE_PATHS = [
  "/",
  "/sign-in",
  "/account",
  "/account/dashboard",
  "/account/import",
  "/account/debts",
  "/account/recurring",
  "/account/settings",
  "/account/integrations",
  "/support",
  "/delete-account",
  "/privacy",
  "/terms",
] as const;

export type RoutePath = (typeof ROUTE_PATHS)[number];

/** The hand-off page that sends a sign-in return on to the desktop app; outside the locale tree. */
export const OPEN_APP_PATH = "/auth/open-app";

export const NOT_FOUND_PATH = "/404";

function trimSlash(path: string): string {
  return path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path;
}

/** The route of a path without locale prefix, if the site has it. */
export function matchRoute(path: string): RoutePath | undefined {
  const wanted = trimSlash(path);
  return ROUTE_PATHS.find((route) => route === wanted);
}
