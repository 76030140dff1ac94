// Writes the AppStream metainfo: the template with its screenshots and with the releases of the
// package's changelog, newest first.
// Usage: node metainfo.mjs <version> <out-file>
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "../../..");
const [version, out] = process.argv.slice(2);

const escape = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const settings = JSON.parse(fs.readFileSync(path.join(repo, "config/build-settings.json"), "utf8"));
const homepage = new URL(settings.storePage).origin;

// One entry per "name (version) ...; urgency=..." block; its items are the "  * " lines,
// continued on lines indented further.
function releases(changelog) {
  const entries = [];
  let entry;
  for (const line of changelog.split("\n")) {
    const head = /^\S+ \(([^)]+)\)/.exec(line);
    const item = /^ {2}\* (.*)$/.exec(line);
    const more = /^ {4}(\S.*)$/.exec(line);
    const trailer = /^ -- .+? {2}(.+)$/.exec(line);
    if (head) entries.push((entry = { version: head[1], items: [] }));
    else if (item && entry) entry.items.push(item[1]);
    else if (more && entry?.items.length) entry.items[entry.items.length - 1] += ` ${more[1]}`;
    else if (trailer && entry) entry.date = new Date(trailer[1]).toISOString().slice(0, 10);
  }
  return entries;
}

const entries = releases(fs.readFileSync(path.join(here, "changelog"), "utf8"));
if (entries[0]?.version !== version) {
  console.error(`metainfo: the changelog's newest entry is ${entries[0]?.version}, not ${version}; add one`);
  process.exit(1);
}
const releaseXml = entries
  .map(
    (e) =>
      `    <release version="${escape(e.version)}" date="${e.date}">\n      <description>\n        <ul>\n` +
      e.items.map((i) => `          <li>${escape(i)}</li>\n`).join("") +
      `        </ul>\n      </description>\n    </release>`,
  )
  .join("\n");

const shots = JSON.parse(fs.readFileSync(path.join(here, "screenshots.json"), "utf8"));
const shotXml = shots
  .map((s) => {
    const captions = Object.entries(s.caption)
      .map(([lang, text]) => `      <caption${lang === "en" ? "" : ` xml:lang="${lang}"`}>${escape(text)}</caption>`)
      .join("\n");
    return (
      `    <screenshot${s.default ? ' type="default"' : ""}>\n${captions}\n` +
      `      <image>${homepage}/screenshots/${s.file}</image>\n    </screenshot>`
    );
  })
  .join("\n");

const xml = fs
  .readFileSync(path.join(here, "com.quibra.desktop.metainfo.xml.in"), "utf8")
  .replace("@HOMEPAGE@", homepage)
  .replace("@SUPPORT_ADDRESS@", escape(settings.supportAddress))
  .replace("@SCREENSHOTS@", shotXml)
  .replace("@RELEASES@", releaseXml);
fs.writeFileSync(out, xml);
