import js from "@eslint/js";
import prettier from "eslint-config-prettier";
import jsxA11y from "eslint-plugin-jsx-a11y";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import path from "node:path";
import { fileURLToPath } from "node:url";
import tseslint from "typescript-eslint";
import { layersPlugin } from "./eslint/layers.js";
import { localeFormatPlugin } from "./eslint/localeFormat.js";

const srcDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "src");

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "public/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat.recommended, jsxA11y.flatConfigs.recommended],
    languageOptions: { globals: globals.browser },
    plugins: { quibra: layersPlugin(srcDir), "quibra-locale": localeFormatPlugin() },
    rules: {
      "quibra/layers": "error",
      "quibra-locale/locale-format": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["tests/**", "scripts/**", "eslint/**", "*.config.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
  {
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  prettier,
);
