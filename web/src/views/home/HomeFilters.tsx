import type { Wallet } from "../../backend/rows";
import { useTranslations } from "../../i18n/I18nProvider";
import { HOME_PRESETS, type HomePreset } from "../../lib/dates";
import { Tabs, TabsList, TabsTrigger } from "../../ui/Tabs";
import { WalletTabs } from "../../ui/WalletTabs";

interface HomeFiltersProps {
  preset: HomePreset;
  onPreset: (preset: HomePreset) => void;
  wallets: readonly Wallet[];
  wallet: string;
  onWallet: (wallet: string) => void;
}

/** The preset tabs and, with more than one enabled wallet, the wallet tabs. */
export function HomeFilters({ preset, onPreset, wallets, wallet, onWallet }: HomeFiltersProps) {
  const dates = useTranslations("account.dateFilter");
  const t = useTranslations("account.expenses");
  return (
    <div className="flex flex-col gap-3">
      <Tabs value={preset} onValueChange={(value) => onPreset(value as HomePreset)}>
        <TabsList className="h-auto flex-wrap sm:w-fit" data-tabs="presets">
          {HOME_PRESETS.map((value) => (
            <TabsTrigger key={value} value={value} className="h-8 flex-none px-3">
              {dates(value)}
            </TabsTrigger>
          ))}
        </TabsList>
      </Tabs>
      <WalletTabs
        wallets={wallets}
        wallet={wallet}
        onWallet={onWallet}
        allLabel={t("allWallets")}
        label={t("walletFilter")}
      />
    </div>
  );
}
