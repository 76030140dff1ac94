// Serves the built site on loopback the way the desktop host resolves paths, so browser tests
// and benchmarks see the same pages at the same addresses.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
};

function candidates(pathname) {
  let p = pathname.endsWith("/") ? pathname.slice(0, -1) : pathname;
  try {
    p = decodeURIComponent(p);
  } catch {
    return [];
  }
  const c = p === "" ? "index.html" : p.slice(1);
  return [c, `${c}.html`, `${c}/index.html`, "index.html"];
}

export async function startSiteServer(dir, port = 0) {
  const server = createServer(async (req, res) => {
    const { pathname } = new URL(req.url ?? "/", "http://localhost");
    for (const c of candidates(pathname)) {
      if (c.split("/").includes("..")) break;
      try {
        const body = await readFile(join(dir, c));
        res.writeHead(200, { "content-type": TYPES[extname(c)] ?? "application/octet-stream" });
        res.end(body);
        return;
      } catch {
        // try the next candidate
      }
    }
    res.writeHead(404, { "content-type": "text/plain" });
    res.end("asset not found");
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  const address = server.address();
  return {
    url: `http://127.0.0.1:${address.port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2] ?? "dist/site";
  const { url } = await startSiteServer(dir, Number(process.argv[3] ?? 4173));
  console.log(`serving ${dir} at ${url}`);
}
