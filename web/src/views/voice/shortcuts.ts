// The panel's keys on Home: one key starts a recording and finishes it, Escape cancels it.
// Typing never triggers them, and neither does a key meant for an open dialog.
import type { VoicePanelState } from "./types";

export type ShortcutAction = "start" | "stop" | "cancel";

/** For `aria-keyshortcuts`, in the form that attribute takes. */
export const RECORD_KEYS = "R";
export const CANCEL_KEYS = "Escape";

export interface KeyPress {
  key: string;
  code: string;
  repeat: boolean;
  isComposing: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  defaultPrevented: boolean;
  target: EventTarget | null;
}

const TYPED_INPUTS = new Set([
  "",
  "text",
  "search",
  "email",
  "url",
  "tel",
  "password",
  "number",
  "date",
  "month",
  "week",
  "time",
  "datetime-local",
]);

/** Whether the element takes typed letters, so a letter pressed there belongs to it. */
export function takesText(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement) return TYPED_INPUTS.has(target.type);
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  // Lists and menus take letters too: they move to the entry that starts with it.
  return (
    target.closest(
      "[role=textbox], [role=searchbox], [role=combobox], [role=spinbutton], [role=listbox], [role=menu], [role=menubar]",
    ) !== null
  );
}

/** An open dialog owns the keyboard, wherever the focus is. */
function isDialogOpen(): boolean {
  return typeof document !== "undefined" && document.querySelector("[role=dialog], [role=alertdialog]") !== null;
}

/**
 * The R key whatever the layout calls it: by its letter on Latin layouts, by its place where the
 * key types another script (ق on an Arabic layout).
 */
function isRecordKey(press: KeyPress): boolean {
  const letter = press.key.toLowerCase();
  if (letter === "r") return true;
  return press.code === "KeyR" && !/^[a-z]$/.test(letter);
}

/** What a key press asks of the panel in this state, if anything. */
export function shortcutAction(press: KeyPress, state: VoicePanelState): ShortcutAction | null {
  if (press.repeat || press.isComposing || press.ctrlKey || press.altKey || press.metaKey) return null;
  if (takesText(press.target) || isDialogOpen()) return null;
  // Escape also closes tooltips, which mark it handled; it still cancels the recording.
  if (press.key === "Escape") return state === "recording" ? "cancel" : null;
  if (press.defaultPrevented || !isRecordKey(press)) return null;
  if (state === "ready") return "start";
  if (state === "recording") return "stop";
  return null;
}
