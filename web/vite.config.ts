import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

export default defineConfig({
  plugins: [tailwindcss()],
  oxc: { jsx: { runtime: "automatic" } },
  // The year the pages were pre-rendered in; a page opened in a later year moves on after hydrating.
  define: { __BUILD_YEAR__: JSON.stringify(new Date().getFullYear()) },
  build: {
    assetsDir: "_app",
    manifest: true,
    // Fonts and images stay files of their own: the host serves each from its table.
    assetsInlineLimit: 0,
    target: "es2022",
    // WebKit fetched every preloaded chunk a second time on import; the host serves
    // from memory, so plain imports cost less than the preload helper.
    modulePreload: false,
    rollupOptions: {
      // Libraries mark their modules "use client"; that means nothing to this site.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  // The build settings live beside web/, shared with the host build.
  server: { port: 3000, strictPort: true, fs: { allow: [".."] } },
});
