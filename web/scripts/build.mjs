// Builds the views and pre-renders every page of the site into dist/site.
import { mkdir, readFile, rename, rm, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { build } from "vite";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const dist = join(root, "dist");
const site = join(dist, "site");

await rm(dist, { recursive: true, force: true });
await build({ root, logLevel: "warn", build: { outDir: site } });
await build({ root, logLevel: "warn", build: { ssr: "src/entry-server.tsx", outDir: join(dist, "server") } });

// The processed template and the manifest are build inputs, not part of the site.
await rename(join(site, "index.html"), join(dist, "template.html"));
await rm(join(site, ".vite"), { recursive: true, force: true });

const template = await readFile(join(dist, "template.html"), "utf8");
const server = await import(pathToFileURL(join(dist, "server", "entry-server.js")).href);

function page(html, data, lang) {
  const dir = server.direction(lang);
  return template
    .replace('<html lang="en" dir="ltr">', `<html lang="${lang}" dir="${dir}">`)
    .replace("<!--page-head-->", "")
    .replace("<!--page-html-->", html)
    .replace("<!--page-data-->", `<script id="${server.PAGE_DATA_ID}" type="application/json">${server.serializePageData(data)}</script>`);
}

let count = 0;
async function emit(file, route, data, lang) {
  const html = await server.renderPage(route, data);
  const target = join(site, file);
  await mkdir(dirname(target), { recursive: true });
  await writeFile(target, page(html, data, lang));
  // The view data beside each localized page, for the router and for tools.
  if (data.locale) await writeFile(target.replace(/\.html$/, ".txt"), server.serializePageData(data));
  count++;
}

for (const { code: locale } of server.LOCALES) {
  const messages = JSON.parse(await readFile(join(root, "src/i18n/messages", `${locale}.json`), "utf8"));
  for (const route of server.ROUTES) {
    const dir = route.path === "/" ? `/${locale}` : `/${locale}${route.path}`;
    await emit(`${dir}/index.html`, route, { locale, messages }, locale);
  }
}
const standalone = { locale: null, messages: null };
await emit("/auth/open-app/index.html", server.OPEN_APP_ROUTE, standalone, "en");
for (const file of ["/404.html", "/404/index.html", "/_not-found/index.html"]) {
  await emit(file, server.NOT_FOUND_ROUTE, standalone, "en");
}
console.log(`pre-rendered ${count} pages into ${site}`);
