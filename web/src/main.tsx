import { createRoot, hydrateRoot } from "react-dom/client";
import "./styles/index.css";
import { App } from "./app/App";
import { PAGE_DATA_ID, type PageData } from "./app/pageData";
import { direction, localeOf, stripLocale } from "./i18n/locales";
import type { Messages } from "./i18n/translator";
import { NOT_FOUND_ROUTE, OPEN_APP_ROUTE, viewOf, type RouteDef } from "./app/views";

function routeFor(pathname: string, locale: PageData["locale"]): RouteDef {
  if (!locale) return pathname.startsWith(OPEN_APP_ROUTE.path) ? OPEN_APP_ROUTE : NOT_FOUND_ROUTE;
  const load = viewOf(stripLocale(pathname, locale));
  return load ? { path: pathname, load } : NOT_FOUND_ROUTE;
}

async function devPageData(pathname: string): Promise<PageData> {
  const locale = localeOf(pathname) ?? null;
  if (!locale) return { locale: null, messages: null };
  document.documentElement.lang = locale;
  document.documentElement.dir = direction(locale);
  const catalogs = import.meta.glob<{ default: Messages }>("./i18n/messages/*.json");
  const load = catalogs[`./i18n/messages/${locale}.json`];
  return { locale, messages: load ? (await load()).default : {} };
}

async function start() {
  const root = document.getElementById("root");
  if (!root) return;
  const { pathname, search, hash } = window.location;
  const embedded = document.getElementById(PAGE_DATA_ID)?.textContent;
  // Only the development server serves pages without pre-rendered data.
  const data: PageData = embedded
    ? (JSON.parse(embedded) as PageData)
    : import.meta.env.DEV
      ? await devPageData(pathname)
      : { locale: null, messages: null };
  const route = routeFor(pathname, data.locale);
  const View = (await route.load()).default;
  const path = data.locale ? stripLocale(pathname, data.locale) : pathname;
  const app = <App data={data} initial={{ path, search: search + hash, View }} />;
  if (embedded) hydrateRoot(root, app);
  else createRoot(root).render(app);
}

void start();
