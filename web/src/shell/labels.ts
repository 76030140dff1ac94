// Accessible names of the icon-only controls of the shell and Settings.
import { useTranslations } from "../i18n/I18nProvider";

export interface ControlLabels {
  toggleSidebar: string;
  moveUp: string;
  moveDown: string;
  protectedRow: string;
  close: string;
  addWord: string;
  userMenu: string;
  theme: string;
}

const KEYS: readonly (keyof ControlLabels)[] = [
  "toggleSidebar",
  "moveUp",
  "moveDown",
  "protectedRow",
  "close",
  "addWord",
  "userMenu",
  "theme",
];

export function useControlLabels(): ControlLabels {
  const t = useTranslations("account.controls");
  return Object.fromEntries(KEYS.map((key) => [key, t(key)])) as unknown as ControlLabels;
}
