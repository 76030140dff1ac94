import { Search, X } from "lucide-react";
import { useEffect, useRef } from "react";
import type { Wallet } from "../../backend/rows";
import { useTranslations } from "../../i18n/I18nProvider";
import { HOME_PRESETS, type HomePreset } from "../../lib/dates";
import { Button } from "../../ui/Button";
import { Input } from "../../ui/Input";
import { Tabs, TabsList, TabsTrigger } from "../../ui/Tabs";
import { WalletTabs } from "../../ui/WalletTabs";

interface HomeFiltersProps {
  preset: HomePreset;
  onPreset: (preset: HomePreset) => void;
  wallets: readonly Wallet[];
  wallet: string;
  onWallet: (wallet: string) => void;
  query: string;
  onQuery: (query: string) => void;
}

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/** The search field, the preset tabs and, with more than one enabled wallet, the wallet tabs. */
export function HomeFilters({ preset, onPreset, wallets, wallet, onWallet, query, onQuery }: HomeFiltersProps) {
  const dates = useTranslations("account.dateFilter");
  const t = useTranslations("account.expenses");
  const find = useTranslations("account.find");
  const searchRef = useRef<HTMLInputElement>(null);

  // Ctrl+F (Cmd+F) anywhere, or "/" outside a text field, goes to the search.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const isFind = (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "f";
      const isSlash = event.key === "/" && !event.ctrlKey && !event.metaKey && !isTyping(event.target);
      if (!isFind && !isSlash) return;
      if (document.querySelector("[role=dialog]")) return;
      event.preventDefault();
      searchRef.current?.focus();
      searchRef.current?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="flex flex-col gap-3">
      <div className="relative sm:max-w-sm" role="search">
        <Search aria-hidden className="pointer-events-none absolute start-2.5 top-2.5 size-4 text-zinc-400" />
        <Input
          ref={searchRef}
          type="search"
          data-search="expenses"
          aria-label={find("searchLabel")}
          placeholder={find("searchPlaceholder")}
          aria-keyshortcuts="Control+F /"
          value={query}
          onChange={(event) => onQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && query !== "") {
              event.preventDefault();
              event.stopPropagation();
              onQuery("");
            }
          }}
          className="ps-8 pe-9 [&::-webkit-search-cancel-button]:hidden"
        />
        {query !== "" && (
          <Button
            variant="ghost"
            size="icon-sm"
            className="absolute end-0.5 top-0.5"
            aria-label={find("clearSearch")}
            onClick={() => {
              onQuery("");
              searchRef.current?.focus();
            }}
          >
            <X aria-hidden />
          </Button>
        )}
      </div>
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
