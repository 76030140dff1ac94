import { BookOpen, Coins, Languages, Tags, Wallet } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { QUERIES } from "../../backend/queries";
import { useQuery } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { PageHeader } from "../../shell/PageHeader";
import { Card, CardContent, CardHeader } from "../../ui/Card";
import { Skeleton } from "../../ui/Skeleton";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/Tabs";
import { CurrenciesTab } from "./CurrenciesTab";
import { DictionaryTab } from "./DictionaryTab";
import { LanguageTab } from "./LanguageTab";
import { RowListTab } from "./RowListTab";

const TABS: readonly { value: string; Icon: LucideIcon }[] = [
  { value: "language", Icon: Languages },
  { value: "dictionary", Icon: BookOpen },
  { value: "currencies", Icon: Coins },
  { value: "categories", Icon: Tags },
  { value: "wallets", Icon: Wallet },
];

function SettingsPlaceholder() {
  return (
    <div className="flex flex-col gap-4" aria-busy="true">
      <Skeleton className="h-10 w-full" />
      <Card>
        <CardHeader>
          <Skeleton className="h-5 w-40" />
          <Skeleton className="h-4 w-64" />
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <Skeleton className="h-9 w-full" />
          <Skeleton className="h-9 w-full" />
        </CardContent>
      </Card>
    </div>
  );
}

export default function SettingsView() {
  const t = useTranslations("account.settings");
  const settings = useQuery(QUERIES.settings);
  const categories = useQuery(QUERIES.allCategories);
  const wallets = useQuery(QUERIES.allWallets);
  const currencies = useQuery(QUERIES.currencies);
  const isLoading = [settings, categories, wallets, currencies].some((entry) => entry.status === "pending");
  const row = settings.data;

  return (
    <div data-view="settings">
      <PageHeader title={t("title")} />
      {isLoading ? (
        <SettingsPlaceholder />
      ) : !row ? (
        <p className="text-sm text-zinc-500 dark:text-zinc-400">{t("noSettings")}</p>
      ) : (
        <Tabs defaultValue="language">
          <TabsList>
            {TABS.map(({ value, Icon }) => (
              <TabsTrigger key={value} value={value}>
                <Icon aria-hidden />
                <span className="max-md:sr-only">{t(`tabs.${value}`)}</span>
              </TabsTrigger>
            ))}
          </TabsList>
          <TabsContent value="language">
            <LanguageTab settings={row} />
          </TabsContent>
          <TabsContent value="dictionary">
            <DictionaryTab settings={row} />
          </TabsContent>
          <TabsContent value="currencies">
            <CurrenciesTab settings={row} currencies={currencies.data ?? []} />
          </TabsContent>
          <TabsContent value="categories">
            <RowListTab kind="categories" userId={row.user_id} rows={categories.data ?? []} />
          </TabsContent>
          <TabsContent value="wallets">
            <RowListTab kind="wallets" userId={row.user_id} rows={wallets.data ?? []} />
          </TabsContent>
        </Tabs>
      )}
    </div>
  );
}
