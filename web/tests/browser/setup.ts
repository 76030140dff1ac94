import { existsSync } from "node:fs";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
// @ts-expect-error plain ESM script without types
import { startSiteServer } from "../../scripts/serve-site.mjs";

declare module "vitest" {
  export interface ProvidedContext {
    siteUrl: string;
  }
}

export default async function setup(project: TestProject) {
  const dir = join(import.meta.dirname, "../../dist/site");
  if (!existsSync(dir)) throw new Error(`${dir} is missing: build the site first (npm run build)`);
  const server = (await startSiteServer(dir)) as { url: string; close: () => Promise<void> };
  project.provide("siteUrl", server.url);
  return () => server.close();
}
