// Builds the views and pre-renders every page of the site into dist/site.
import { mkdir, readdir, readFile, rename, rm, writeFile } from "node:fs/promises";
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

// The faces a page's markup is drawn in are fetched beside its style sheet rather than after
// the first layout: the page never shows fallback text first, and its load does not end up
// waiting on fonts and on every script started meanwhile.
const fontFiles = (await readdir(join(site, "_app"))).filter((file) => file.endsWith(".woff2"));
const WEIGHT_CLASSES = { "font-normal": "400", "font-medium": "500", "font-semibold": "600", "font-bold": "700" };
const VOID_TAGS = new Set(["area", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "wbr"]);

// The weights the markup's text is drawn in, following weight classes down the element tree.
function weightsDrawn(html) {
  const drawn = new Set();
  const open = [{ tag: "", weight: "400" }];
  for (const [token, closing, tag, attributes, text] of html.matchAll(
    /<!--[\s\S]*?-->|<(\/?)([a-zA-Z][\w-]*)([^>]*)>|([^<]+)/g,
  )) {
    const weight = open.at(-1).weight;
    if (token.startsWith("<!--")) continue;
    if (text !== undefined) {
      if (text.trim()) drawn.add(weight);
    } else if (closing) {
      const at = open.findLastIndex((element) => element.tag === tag);
      if (at > 0) open.length = at;
    } else {
      const classes = /\bclass="([^"]*)"/.exec(attributes)?.[1].split(/\s+/) ?? [];
      const own =
        classes.map((name) => WEIGHT_CLASSES[name]).find(Boolean) ?? (tag === "strong" || tag === "b" ? "700" : weight);
      if (/\b(placeholder|value)="[^"]/.test(attributes)) drawn.add(own);
      if (!VOID_TAGS.has(tag) && !attributes.endsWith("/")) open.push({ tag, weight: own });
    }
  }
  return drawn;
}

function fontPreloads(html, lang) {
  const weights = weightsDrawn(html);
  // Arabic pages are set in Noto Sans Arabic first (styles/index.css).
  const family = lang === "ar" ? "noto-sans-arabic-arabic" : "inter-latin";
  return fontFiles
    .filter((file) => [...weights].some((weight) => file.startsWith(`${family}-${weight}-normal-`)))
    .map((file) => `<link rel="preload" href="/_app/${file}" as="font" type="font/woff2" crossorigin>`)
    .join("\n    ");
}

function page(html, data, lang) {
  const dir = server.direction(lang);
  return template
    .replace('<html lang="en" dir="ltr">', `<html lang="${lang}" dir="${dir}">`)
    .replace("<!--page-head-->", fontPreloads(html, lang))
    .replace("<!--page-html-->", html)
    .replace(
      "<!--page-data-->",
      `<script id="${server.PAGE_DATA_ID}" type="application/json">${server.serializePageData(data)}</script>`,
    );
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
