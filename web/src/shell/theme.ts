// The theme choice: stored under "theme", applied as a light or dark class on the root element.
// The inline script of every page applies it before the first paint; this module keeps it current.

export type ThemeChoice = "light" | "dark" | "system";

export const THEME_CHOICES: readonly ThemeChoice[] = ["light", "dark", "system"];
export const THEME_STORAGE_KEY = "theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";
const CHANGE_EVENT = "quibra:theme";

export function parseThemeChoice(stored: string | null | undefined): ThemeChoice {
  return stored === "light" || stored === "dark" ? stored : "system";
}

export function resolveTheme(choice: ThemeChoice, prefersDark: boolean): "light" | "dark" {
  if (choice === "system") return prefersDark ? "dark" : "light";
  return choice;
}

export function readThemeChoice(): ThemeChoice {
  try {
    return parseThemeChoice(localStorage.getItem(THEME_STORAGE_KEY));
  } catch {
    return "system";
  }
}

export function applyTheme(choice: ThemeChoice): void {
  const theme = resolveTheme(choice, matchMedia(DARK_QUERY).matches);
  const root = document.documentElement;
  const other = theme === "dark" ? "light" : "dark";
  const isSwitch = root.classList.contains(other) || !root.classList.contains(theme);
  // Colours switch at once: controls that fade their colours on hover would otherwise show
  // their text at half contrast for the length of the fade.
  const still = isSwitch ? document.createElement("style") : null;
  if (still) {
    still.textContent = "*,*::before,*::after{transition:none!important}";
    document.head.appendChild(still);
  }
  root.classList.remove(other);
  root.classList.add(theme);
  root.style.colorScheme = theme;
  if (still) {
    // Styles are computed with the fades off before they come back.
    void getComputedStyle(document.body ?? root).color;
    void (document.body ?? root).offsetWidth;
    still.remove();
  }
}

export function storeThemeChoice(choice: ThemeChoice): void {
  try {
    localStorage.setItem(THEME_STORAGE_KEY, choice);
  } catch {
    // Storage refused (private mode): the choice still applies to this page.
  }
  applyTheme(choice);
  window.dispatchEvent(new CustomEvent(CHANGE_EVENT));
}

/** Re-applies the theme when the system appearance or the stored choice changes; returns the stop. */
export function followTheme(onChange?: (choice: ThemeChoice) => void): () => void {
  const media = matchMedia(DARK_QUERY);
  const update = () => {
    const choice = readThemeChoice();
    applyTheme(choice);
    onChange?.(choice);
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key === THEME_STORAGE_KEY) update();
  };
  media.addEventListener("change", update);
  window.addEventListener("storage", onStorage);
  window.addEventListener(CHANGE_EVENT, update);
  return () => {
    media.removeEventListener("change", update);
    window.removeEventListener("storage", onStorage);
    window.removeEventListener(CHANGE_EVENT, update);
  };
}
