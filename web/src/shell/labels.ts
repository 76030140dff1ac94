// Accessible names of icon-only controls that the message catalogs do not carry yet.
import type { Locale } from "../i18n/locales";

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

const LABELS: Record<Locale, ControlLabels> = {
  en: {
    toggleSidebar: "Toggle sidebar",
    moveUp: "Move up",
    moveDown: "Move down",
    protectedRow: "Protected",
    close: "Close",
    addWord: "Add word",
    userMenu: "Account menu",
    theme: "Theme",
  },
  fr: {
    toggleSidebar: "Afficher ou masquer la barre latérale",
    moveUp: "Monter",
    moveDown: "Descendre",
    protectedRow: "Protégé",
    close: "Fermer",
    addWord: "Ajouter le mot",
    userMenu: "Menu du compte",
    theme: "Thème",
  },
  es: {
    toggleSidebar: "Mostrar u ocultar la barra lateral",
    moveUp: "Subir",
    moveDown: "Bajar",
    protectedRow: "Protegido",
    close: "Cerrar",
    addWord: "Añadir palabra",
    userMenu: "Menú de la cuenta",
    theme: "Tema",
  },
  ar: {
    toggleSidebar: "إظهار الشريط الجانبي أو إخفاؤه",
    moveUp: "نقل لأعلى",
    moveDown: "نقل لأسفل",
    protectedRow: "محمي",
    close: "إغلاق",
    addWord: "إضافة الكلمة",
    userMenu: "قائمة الحساب",
    theme: "المظهر",
  },
};

export function controlLabels(locale: Locale): ControlLabels {
  return LABELS[locale];
}
