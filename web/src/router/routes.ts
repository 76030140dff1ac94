import type { ComponentType } from "react";

export interface RouteModule {
  default: ComponentType;
}

export interface RouteDef {
  /** Path inside a locale, without prefix and without trailing slash. */
  path: string;
  load: () => Promise<RouteModule>;
}

// Every page of the site. Each view is its own chunk, so a page ships only its view's code.
export const ROUTES: readonly RouteDef[] = [
  { path: "/", load: () => import("./views/public/HomePage") },
  { path: "/sign-in", load: () => import("./views/signin/SignInPage") },
  { path: "/account", load: () => import("./views/home/HomePage") },
  { path: "/account/dashboard", load: () => import("./views/stats/StatsPage") },
  { path: "/account/debts", load: () => import("./views/debts/DebtsPage") },
  { path: "/account/recurring", load: () => import("./views/recurring/RecurringPage") },
  { path: "/account/settings", load: () => import("./views/settings/SettingsPage") },
  { path: "/account/integrations", load: () => import("./views/integrations/IntegrationsPage") },
  { path: "/support", load: () => import("./views/public/SupportPage") },
  { path: "/delete-account", load: () => import("./views/public/DeleteAccountPage") },
  { path: "/privacy", load: () => import("./views/public/PrivacyPage") },
  { path: "/terms", load: () => import("./views/public/TermsPage") },
];

export const OPEN_APP_ROUTE: RouteDef = {
  path: "/auth/open-app",
  load: () => import("./views/public/OpenAppPage"),
};

export const NOT_FOUND_ROUTE: RouteDef = {
  path: "/404",
  load: () => import("./views/public/NotFoundPage"),
};

function trimSlash(path: string): string {
  return path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path;
}

/** The localized route for a path without locale prefix, if the site has it. */
export function matchRoute(path: string): RouteDef | undefined {
  const wanted = trimSlash(path);
  return ROUTES.find((r) => r.path === wanted);
}
