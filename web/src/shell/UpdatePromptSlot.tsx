/** Where the update prompt is drawn while the shell is shown; the prompt itself comes with the updater. */
export function UpdatePromptSlot() {
  return null;
}
