import type { Browser, BrowserContext } from "playwright-core";
import { BUILD_SETTINGS } from "../../src/config";

/**
 * A context whose e-mailed links come back to the sign-in page. The web deployment's
 * /auth/callback is not part of this site; standing in for it, the backend's answer to the link
 * is sent to the sign-in page instead, whose client takes a sign-in from the page address.
 * (Routes see only the first request of a redirect chain, so the link itself is routed.)
 */
export async function contextWithCallback(
  browser: Browser,
  site: string,
  options: Parameters<Browser["newContext"]>[0] = {},
): Promise<BrowserContext> {
  const context = await browser.newContext(options);
  await context.route(`${BUILD_SETTINGS.backendUrl}/auth/v1/verify**`, async (route) => {
    const answer = await route.fetch({ maxRedirects: 0 });
    const location = new URL(answer.headers().location ?? "", site);
    if (location.origin === site && location.pathname === "/auth/callback") {
      return route.fulfill({ status: 303, headers: { location: `${site}/en/sign-in/${location.search}` } });
    }
    return route.fulfill({ response: answer });
  });
  return context;
}
