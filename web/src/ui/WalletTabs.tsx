import { Wallet as WalletIcon } from "lucide-react";
import { cn, USER_TEXT } from "./cn";
import { SymbolIcon } from "./SymbolIcon";
import { Tabs, TabsList, TabsTrigger } from "./Tabs";

interface WalletTabsProps {
  wallets: readonly { id: string; name: string; icon: string; color_hex: string }[];
  /** "all" or a wallet id. */
  wallet: string;
  onWallet: (wallet: string) => void;
  allLabel: string;
  label: string;
}

/** "All wallets", then each wallet with its icon in its colour; nothing with one wallet or none. */
export function WalletTabs({ wallets, wallet, onWallet, allLabel, label }: WalletTabsProps) {
  if (wallets.length < 2) return null;
  return (
    <Tabs value={wallet} onValueChange={onWallet}>
      <TabsList className="h-auto flex-wrap sm:w-fit" aria-label={label} data-tabs="wallets">
        <TabsTrigger value="all" className="h-8 flex-none px-3">
          <WalletIcon aria-hidden />
          {allLabel}
        </TabsTrigger>
        {wallets.map((row) => (
          <TabsTrigger key={row.id} value={row.id} className="h-8 flex-none px-3">
            <SymbolIcon name={row.icon} style={{ color: row.color_hex || undefined }} />
            <span className={cn(USER_TEXT, "max-w-40")}>{row.name}</span>
          </TabsTrigger>
        ))}
      </TabsList>
    </Tabs>
  );
}
