// A local backend of the bench's own on the dev ports, on a fresh database in a folder that
// goes away with it.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const BACKENDCTL = path.resolve(import.meta.dirname, "../../local-backend/backendctl");

/** Starts the backend; `settings` are extra environment variables it starts with. */
export function startBackend(name, settings = {}) {
  const folder = mkdtempSync(path.join(tmpdir(), `quibra-${name}-`));
  chmodSync(folder, 0o711); // the database runs as the postgres user
  const env = { ...process.env, QUIBRA_BACKEND_DATA: path.join(folder, "backend"), ...settings };
  const backendctl = (...args) => execFileSync(BACKENDCTL, args, { env, stdio: "ignore" });
  const backend = {
    data: env.QUIBRA_BACKEND_DATA,
    backendctl,
    stop() {
      try {
        backendctl("stop");
      } catch {
        // Already stopped.
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
  try {
    backendctl("start");
  } catch (error) {
    backend.stop();
    throw error;
  }
  return backend;
}
