import { Download, FileUp } from "lucide-react";
import { lazy, Suspense, useMemo, useState, type ReactNode } from "react";
import { QUERIES, type DashboardCategory, type DashboardExpense, type DashboardWallet } from "../../backend/queries";
import { useQuery } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { daySpan, presetRange } from "../../lib/dates";
import { mainCurrency, rateLookup } from "../../lib/money";
import { Link } from "../../router/router";
import { PageHeader } from "../../shell/PageHeader";
import { Button } from "../../ui/Button";
import { ChartCard } from "../../ui/ChartParts";
import { Skeleton } from "../../ui/Skeleton";
import { NARROW_QUERY, useMediaQuery } from "../../ui/useMediaQuery";
import { useToday } from "../../ui/useToday";
import { WalletTabs } from "../../ui/WalletTabs";
import { BudgetCards } from "./BudgetCards";
import { CategoryBreakdown } from "./CategoryBreakdown";
import { ExportDialog } from "./ExportDialog";
import { HeadlineCard } from "./HeadlineCard";
import { MetricCards } from "./MetricCards";
import { RangePicker, type RangeChoice } from "./RangePicker";
import { RecentExpenses } from "./RecentExpenses";
import { RECENT_COUNT, statistics, walletBudgets } from "./statistics";
import { StatsPlaceholder } from "./StatsPlaceholder";

// The charts load beside the read, and the figures do not wait for them.
const charts = import("./StatsCharts");
const TrendChart = lazy(() => charts.then((m) => ({ default: m.TrendChart })));
const ShareChart = lazy(() => charts.then((m) => ({ default: m.ShareChart })));
const TopCategoriesChart = lazy(() => charts.then((m) => ({ default: m.TopCategoriesChart })));

const NO_EXPENSES: DashboardExpense[] = [];
const NO_CATEGORIES: DashboardCategory[] = [];
const NO_WALLETS: DashboardWallet[] = [];

function EmptyBox({ children }: { children: ReactNode }) {
  return (
    <p className="flex h-40 items-center justify-center rounded-lg border border-dashed border-zinc-300 px-4 text-center text-sm text-zinc-500 dark:border-zinc-700 dark:text-zinc-400">
      {children}
    </p>
  );
}

function ChartFallback() {
  return <Skeleton className="h-64 w-full" />;
}

export default function StatsView() {
  const t = useTranslations("account.dashboard");
  const exportTexts = useTranslations("account.expenses");
  const read = useQuery(QUERIES.dashboardData);
  const isNarrow = useMediaQuery(NARROW_QUERY);
  // A failed read leaves every set empty: the view shows zeros and empty texts, no message.
  const [expenses, categories, wallets, settings, rateRows] = read.data ?? [
    NO_EXPENSES,
    NO_CATEGORIES,
    NO_WALLETS,
    null,
    null,
  ];
  const rates = useMemo(() => rateLookup(rateRows), [rateRows]);
  const main = useMemo(() => mainCurrency(settings, rates), [settings, rates]);

  // A preset follows the day: left open past midnight, "Today" becomes the new day.
  const now = useToday();
  const [picked, setChoice] = useState<RangeChoice>(() => ({
    range: presetRange("currentMonth", now),
    preset: "currentMonth",
  }));
  const choice = useMemo(
    () => (picked.preset === null ? picked : { preset: picked.preset, range: presetRange(picked.preset, now) }),
    [picked, now],
  );
  const [wallet, setWallet] = useState("all");
  const [isExportOpen, setExportOpen] = useState(false);
  const importTexts = useTranslations("account.import");

  const walletList = wallets ?? NO_WALLETS;
  const categoryList = categories ?? NO_CATEGORIES;
  // A wallet tab whose wallet was disabled meanwhile shows every wallet.
  const shownWallet = walletList.length > 1 && walletList.some((w) => w.id === wallet) ? wallet : "all";
  const locale = useLocale();
  const figures = useMemo(
    () =>
      statistics({
        expenses: expenses ?? NO_EXPENSES,
        categories: categoryList,
        main,
        rates,
        range: choice.range,
        wallet: shownWallet,
        locale,
      }),
    [expenses, categoryList, main, rates, choice.range, shownWallet, locale],
  );
  const budgets = useMemo(
    () => walletBudgets(expenses ?? NO_EXPENSES, walletList, daySpan(presetRange("currentMonth", now)), main, rates),
    [expenses, walletList, now, main, rates],
  );
  const categoryById = useMemo(() => new Map(categoryList.map((c) => [c.id, c])), [categoryList]);
  const walletNames = useMemo(() => new Map(walletList.map((w) => [w.id, w.name])), [walletList]);

  const uncategorized = t("uncategorized");
  const top = figures.categoryData[0];
  const hasRows = figures.categoryData.length > 0;
  const hasExpenses = figures.filtered.length > 0;

  return (
    <div data-view="stats" className="flex flex-col gap-6">
      <PageHeader title={t("title")} />
      {read.status === "pending" ? (
        <StatsPlaceholder />
      ) : (
        <>
          <div className="flex flex-wrap items-center gap-3" data-controls>
            <WalletTabs
              wallets={walletList}
              wallet={shownWallet}
              onWallet={setWallet}
              allLabel={t("allWallets")}
              label={t("walletFilter")}
            />
            <div className="ms-auto flex items-center gap-2">
              <RangePicker choice={choice} onChoice={setChoice} now={now} />
              {hasExpenses && (
                <Button
                  variant="outline"
                  size={isNarrow ? "icon" : "md"}
                  aria-label={isNarrow ? exportTexts("exportCsv") : undefined}
                  onClick={() => setExportOpen(true)}
                  data-export
                >
                  <Download aria-hidden />
                  {!isNarrow && exportTexts("exportCsv")}
                </Button>
              )}
              <Button variant="outline" size={isNarrow ? "icon" : "md"} asChild>
                <Link
                  href="/account/import"
                  aria-label={isNarrow ? importTexts("openImport") : undefined}
                  data-open-import
                >
                  <FileUp aria-hidden />
                  {!isNarrow && importTexts("openImport")}
                </Link>
              </Button>
            </div>
          </div>
          <HeadlineCard
            range={choice.range}
            total={figures.total}
            count={figures.filtered.length}
            averagePerDay={figures.averagePerDay}
            delta={figures.delta}
            currency={main.code}
          />
          <MetricCards
            count={figures.filtered.length}
            topCategory={top ? (top.name ?? uncategorized) : null}
            activeDays={figures.activeDays}
          />
          <BudgetCards budgets={budgets} currency={main.code} />
          <div className="grid gap-4 lg:grid-cols-3">
            <ChartCard title={t("trend")} section="trend" className="lg:col-span-2">
              {figures.trendData.length > 0 ? (
                <Suspense fallback={<ChartFallback />}>
                  <TrendChart points={figures.trendData} currency={main.code} />
                </Suspense>
              ) : (
                <EmptyBox>{t("emptyTrend")}</EmptyBox>
              )}
            </ChartCard>
            <ChartCard title={t("categoryShare")} section="share">
              {hasRows ? (
                <Suspense fallback={<ChartFallback />}>
                  <ShareChart
                    rows={figures.categoryData}
                    uncategorized={uncategorized}
                    total={figures.total}
                    currency={main.code}
                  />
                </Suspense>
              ) : (
                <EmptyBox>{t("emptyCategories")}</EmptyBox>
              )}
            </ChartCard>
          </div>
          <div className="grid gap-4 lg:grid-cols-2">
            <ChartCard title={t("categoryBreakdown")} section="breakdown">
              {hasRows ? (
                <CategoryBreakdown rows={figures.categoryData} currency={main.code} uncategorized={uncategorized} />
              ) : (
                <EmptyBox>{t("emptyCategories")}</EmptyBox>
              )}
            </ChartCard>
            <ChartCard title={t("categoryBars")} section="bars">
              {hasRows ? (
                <Suspense fallback={<ChartFallback />}>
                  <TopCategoriesChart rows={figures.categoryData} uncategorized={uncategorized} />
                </Suspense>
              ) : (
                <EmptyBox>{t("emptyCategories")}</EmptyBox>
              )}
            </ChartCard>
          </div>
          <ChartCard title={t("recent")} section="recent">
            {hasExpenses ? (
              <RecentExpenses
                expenses={figures.filtered.slice(0, RECENT_COUNT)}
                categories={categoryById}
                walletNames={walletNames}
                uncategorized={uncategorized}
              />
            ) : (
              <EmptyBox>{t("emptyRecent")}</EmptyBox>
            )}
          </ChartCard>
          {isExportOpen && hasExpenses && (
            <ExportDialog
              isOpen
              onOpenChange={setExportOpen}
              expenses={figures.filtered}
              total={figures.total}
              currency={main.code}
              range={choice.range}
              categories={categoryList}
              wallets={walletList}
            />
          )}
        </>
      )}
    </div>
  );
}
