import { describe, expect, it } from "vitest";
import { shortcutAction, type KeyPress } from "./shortcuts";
import type { VoicePanelState } from "./types";

function element(html: string, selector: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  document.body.replaceChildren(holder);
  return holder.querySelector(selector)!;
}

const press = (key: string, more: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: key.length === 1 ? `Key${key.toUpperCase()}` : key,
  repeat: false,
  isComposing: false,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  defaultPrevented: false,
  target: document.body,
  ...more,
});

describe("the panel's keys", () => {
  it.each<[string, KeyPress, VoicePanelState, string | null]>([
    ["R starts a recording", press("r"), "ready", "start"],
    ["with Shift or Caps Lock too", press("R"), "ready", "start"],
    ["R again finishes it", press("r"), "recording", "stop"],
    ["Escape cancels it", press("Escape"), "recording", "cancel"],
    ["Escape that closed a tooltip still cancels", press("Escape", { defaultPrevented: true }), "recording", "cancel"],
    ["Escape at rest does nothing", press("Escape"), "ready", null],
    ["R on an Arabic layout types ق at the same place", press("ق", { code: "KeyR" }), "ready", "start"],
    [
      "the R place on a Latin layout that types another letter is that letter",
      press("p", { code: "KeyR" }),
      "ready",
      null,
    ],
    ["a held key repeats nothing", press("r", { repeat: true }), "ready", null],
    ["Ctrl+R is not R", press("r", { ctrlKey: true }), "ready", null],
    ["Alt+R is not R", press("r", { altKey: true }), "recording", null],
    ["a key being composed is not R", press("r", { isComposing: true }), "ready", null],
    ["R handled by a control already", press("r", { defaultPrevented: true }), "ready", null],
    ["R while the recording is processed", press("r"), "processing", null],
    ["R during a review does not start a correction", press("r"), "review", null],
    ["R while saving", press("r"), "saving", null],
  ])("%s", (_, key, state, action) => {
    expect(shortcutAction(key, state)).toBe(action);
  });

  it.each([
    ["a text field", `<input id="t">`, "#t"],
    ["a search field", `<input type="search" id="t">`, "#t"],
    ["an amount field", `<input type="number" id="t">`, "#t"],
    ["a text area", `<textarea id="t"></textarea>`, "#t"],
    ["a list to choose from", `<select id="t"><option>a</option></select>`, "#t"],
    ["an editable text", `<div contenteditable="true" id="t">x</div>`, "#t"],
    ["a combobox's button", `<div role="combobox"><button id="t">x</button></div>`, "#t"],
    ["an open list's option", `<div role="listbox"><div role="option" tabindex="0" id="t">Rent</div></div>`, "#t"],
    ["a menu's item", `<div role="menu"><div role="menuitem" tabindex="0" id="t">Rename</div></div>`, "#t"],
    ["a button of an open dialog", `<div role="dialog"><button id="t">Save</button></div>`, "#t"],
    ["a button behind an open dialog", `<button id="t">Filter</button><div role="alertdialog"></div>`, "#t"],
  ])("none fires in %s", (_, html, selector) => {
    const target = element(html, selector);
    expect(shortcutAction(press("r", { target }), "ready")).toBeNull();
    expect(shortcutAction(press("r", { target }), "recording")).toBeNull();
    expect(shortcutAction(press("Escape", { target }), "recording")).toBeNull();
  });

  it.each([
    ["a button", `<button id="t">Filter</button>`, "#t"],
    ["a check box", `<input type="checkbox" id="t">`, "#t"],
    ["a link", `<a href="#" id="t">Stats</a>`, "#t"],
  ])("R still works from %s", (_, html, selector) => {
    expect(shortcutAction(press("r", { target: element(html, selector) }), "ready")).toBe("start");
  });
});
