// How Home reaches the voice panel without importing another view: the app hands down the
// loader of the panel's module, and Home hands the panel its rows.
import { createContext, useContext, type ComponentType, type ReactNode } from "react";
import type { Category, Currency, ExchangeRate, UserSettings, Wallet } from "../backend/rows";

export interface VoicePanelProps {
  categories: readonly Category[];
  wallets: readonly Wallet[];
  settings: UserSettings | null;
  currencies: readonly Currency[];
  exchangeRates: readonly ExchangeRate[];
  /** Opens the manual expense editor; without it the panel offers no manual entry. */
  onManualEntry?: () => void;
}

export type VoicePanelLoader = () => Promise<{ default: ComponentType<VoicePanelProps> }>;

const VoicePanelContext = createContext<VoicePanelLoader | null>(null);

export function VoicePanelProvider({ load, children }: { load: VoicePanelLoader; children: ReactNode }) {
  return <VoicePanelContext.Provider value={load}>{children}</VoicePanelContext.Provider>;
}

/** The panel's loader, or null where the app offers no voice panel. */
export function useVoicePanelLoader(): VoicePanelLoader | null {
  return useContext(VoicePanelContext);
}
