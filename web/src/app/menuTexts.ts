import type { Translator } from "../i18n/translator";

// The host's menu items by the names it gives them, with the catalog key of each text.
const ITEMS: Readonly<Record<string, string>> = {
  "app.about": "about",
  "app.hide": "hide",
  "app.quit": "quit",
  file: "file",
  "file.closeWindow": "closeWindow",
  edit: "edit",
  "edit.undo": "undo",
  "edit.redo": "redo",
  "edit.cut": "cut",
  "edit.copy": "copy",
  "edit.paste": "paste",
  "edit.selectAll": "selectAll",
  view: "view",
  "view.fullscreen": "fullscreen",
  window: "window",
  "window.minimize": "minimize",
  "window.maximize": "maximize",
  "window.closeWindow": "closeWindow",
  help: "help",
};

/** The menu bar's texts in the page's language, for the host; `t` reads the `menu` namespace. */
export function menuTexts(t: Translator): Record<string, string> {
  return Object.fromEntries(Object.entries(ITEMS).map(([item, key]) => [item, t(key)]));
}
