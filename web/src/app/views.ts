import type { ComponentType } from "react";
import { matchRoute, NOT_FOUND_PATH, OPEN_APP_PATH, ROUTE_PATHS, type RoutePath } from "../router/routes";

export interface ViewModule {
  default: ComponentType;
}

export interface RouteDef {
  path: string;
  load: () => Promise<ViewModule>;
}

// Each view is its own chunk, so a page ships only its view's code.
const VIEWS: Record<RoutePath, RouteDef["load"]> = {
  "/": () => import("../views/public/HomePage"),
  "/sign-in": () => import("../views/signin/SignInPage"),
  "/account": () => import("../views/home/HomePage"),
  "/account/dashboard": () => import("../views/stats/StatsPage"),
  "/account/import": () => import("../views/import/ImportPage"),
  "/account/debts": () => import("../views/debts/DebtsPage"),
  "/account/recurring": () => import("../views/recurring/RecurringPage"),
  "/account/settings": () => import("../views/settings/SettingsPage"),
  "/account/integrations": () => import("../views/integrations/IntegrationsPage"),
  "/support": () => import("../views/public/SupportPage"),
  "/delete-account": () => import("../views/public/DeleteAccountPage"),
  "/privacy": () => import("../views/public/PrivacyPage"),
  "/terms": () => import("../views/public/TermsPage"),
};

/** Every localized page of the site with the view that draws it. */
export const ROUTES: readonly RouteDef[] = ROUTE_PATHS.map((path) => ({ path, load: VIEWS[path] }));

export const OPEN_APP_ROUTE: RouteDef = { path: OPEN_APP_PATH, load: () => import("../views/public/OpenAppPage") };

export const NOT_FOUND_ROUTE: RouteDef = { path: NOT_FOUND_PATH, load: () => import("../views/public/NotFoundPage") };

/** Home's voice panel, its own chunk: fetched when Home is first shown, never pre-rendered. */
export const loadVoicePanel = () => import("../views/voice/VoiceExpenseRecorder");

/** The view of a path without locale prefix, if the site has it. */
export function viewOf(path: string): RouteDef["load"] | undefined {
  const route = matchRoute(path);
  return route ? VIEWS[route] : undefined;
}
