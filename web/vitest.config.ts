import { defineConfig } from "vitest/config";

export default defineConfig({
  oxc: { jsx: { runtime: "automatic" } },
  test: {
    projects: [
      {
        extends: true,
        // West of UTC, where reading a stored day as UTC midnight shows the day before.
        test: {
          name: "unit",
          include: ["src/**/*.test.{ts,tsx}", "eslint/**/*.test.ts"],
          environment: "happy-dom",
          env: { TZ: "America/Los_Angeles" },
        },
      },
      {
        extends: true,
        // The date and money rules once more east of UTC, under Europe's summer-time changes.
        test: {
          name: "unit-east",
          include: ["src/lib/**/*.test.ts", "src/views/debts/**/*.test.ts", "src/views/recurring/**/*.test.ts"],
          environment: "node",
          env: { TZ: "Europe/Paris" },
        },
      },
      {
        extends: true,
        // The backend client and session against the running local backend.
        test: {
          name: "integration",
          include: ["tests/integration/**/*.test.ts"],
          environment: "node",
          testTimeout: 30_000,
          fileParallelism: false,
        },
      },
      {
        extends: true,
        // Real Chromium against the built site and the running local backend.
        test: {
          name: "browser",
          include: ["tests/browser/**/*.test.ts"],
          environment: "node",
          globalSetup: ["tests/browser/setup.ts"],
          testTimeout: 60_000,
          hookTimeout: 60_000,
          fileParallelism: false,
        },
      },
    ],
  },
});
