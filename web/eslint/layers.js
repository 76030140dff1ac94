// The import rules between the folders of web/src, written out in web/README.md ("Layers").
import path from "node:path";

/** What each layer may import besides itself; a layer not listed here may import anything. */
const ALLOWED = {
  views: ["shell", "ui", "router", "backend", "expense", "i18n", "lib", "config"],
  shell: ["ui", "router", "backend", "expense", "i18n", "lib", "config"],
  ui: ["router", "i18n", "lib"],
  router: ["i18n", "lib"],
  backend: ["lib", "config"],
  expense: ["backend", "lib"],
  i18n: ["lib"],
  lib: [],
  config: [],
};

/** Packages that bring React into a module; the pure modules of lib/ and expense/ stay without them. */
const REACT_PACKAGES = ["react", "react-dom", "lucide-react", "radix-ui", "@radix-ui/"];

/** The layer of a path inside src, and for views the view it belongs to. */
export function placeOf(srcRelative) {
  const parts = srcRelative.split(path.sep);
  if (parts.length === 1) {
    // main.tsx and entry-server.tsx start the app; config.ts holds the build settings.
    return { layer: parts[0].replace(/\.[^.]*$/, "") === "config" ? "config" : "app", view: null };
  }
  return { layer: parts[0], view: parts[0] === "views" ? (parts[1] ?? null) : null };
}

function isReactPackage(specifier) {
  return REACT_PACKAGES.some((name) =>
    name.endsWith("/") ? specifier.startsWith(name) : specifier === name || specifier.startsWith(`${name}/`),
  );
}

/** Why importing `specifier` from `file` breaks a layer rule, or null when it does not. */
export function layerViolation(srcDir, file, specifier) {
  const fromRelative = path.relative(srcDir, file);
  if (fromRelative.startsWith("..") || path.isAbsolute(fromRelative)) return null;
  const from = placeOf(fromRelative);
  if (!specifier.startsWith(".")) {
    return (from.layer === "lib" || from.layer === "expense") && isReactPackage(specifier)
      ? `${from.layer}/ holds plain modules without React; "${specifier}" belongs in ui/ or a view`
      : null;
  }
  const toRelative = path.relative(srcDir, path.resolve(path.dirname(file), specifier));
  if (toRelative.startsWith("..") || path.isAbsolute(toRelative)) return null;
  const to = placeOf(toRelative);
  if (to.layer === from.layer) {
    return from.layer === "views" && to.view !== from.view
      ? `views/${from.view} imports views/${to.view}: no view imports another view; move what both need to ui/ or lib/`
      : null;
  }
  const allowed = ALLOWED[from.layer];
  if (!allowed || allowed.includes(to.layer)) return null;
  return `${from.layer}/ may not import ${to.layer}/ (it may import ${allowed.length ? allowed.map((l) => `${l}/`).join(", ") : "only itself"})`;
}

export function layersPlugin(srcDir) {
  return {
    rules: {
      layers: {
        meta: {
          type: "problem",
          docs: { description: "Keeps each folder of web/src to the layers it may import" },
          schema: [],
        },
        create(context) {
          const check = (node) => {
            const source = node.source;
            if (!source || source.type !== "Literal" || typeof source.value !== "string") return;
            const message = layerViolation(srcDir, context.filename, source.value);
            if (message) context.report({ node: source, message });
          };
          return {
            ImportDeclaration: check,
            ImportExpression: check,
            ExportNamedDeclaration: check,
            ExportAllDeclaration: check,
          };
        },
      },
    },
  };
}
