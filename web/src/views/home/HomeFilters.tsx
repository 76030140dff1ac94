import { Wallet as WalletIcon } from "lucide-react";
import type { Wallet } from "../../backend/rows";
import { useTranslations } from "../../i18n/I18nProvider";
import { HOME_PRESETS, type HomePreset } from "../../lib/dates";
import { resolveIcon } from "../../ui/icons";
import { Tabs, TabsList, TabsTrigger } from "../../ui/Tabs";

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
      {wallets.length > 1 && (
        <Tabs value={wallet} onValueChange={onWallet}>
          <TabsList
            className="h-auto flex-wrap sm:w-fit"
            aria-label={t("walletFilter")}
            data-tabs="wallets"
          >
            <TabsTrigger value="all" className="h-8 flex-none px-3">
              <WalletIcon aria-hidden />
              {t("allWallets")}
            </TabsTrigger>
            {wallets.map((row) => {
              const Icon = resolveIcon(row.icon);
              return (
                <TabsTrigger key={row.id} value={row.id} className="h-8 flex-none px-3">
                  <Icon aria-hidden style={{ color: row.color_hex || undefined }} />
                  <span className="max-w-40 truncate">{row.name}</span>
                </TabsTrigger>
              );
            })}
          </TabsList>
        </Tabs>
      )}
    </div>
  );
}
