import { renderToString } from "react-dom/server";
import { App } from "./app/App";
import type { PageData } from "./app/pageData";
import type { RouteDef } from "./app/views";

export { ROUTES, OPEN_APP_ROUTE, NOT_FOUND_ROUTE } from "./app/views";
export { PAGE_DATA_ID, serializePageData } from "./app/pageData";
export { LOCALES, direction } from "./i18n/locales";

/** Renders one page of the site to HTML for the pre-renderer. */
export async function renderPage(route: RouteDef, data: PageData): Promise<string> {
  const View = (await route.load()).default;
  return renderToString(<App data={data} initial={{ path: route.path, search: "", View }} />);
}
