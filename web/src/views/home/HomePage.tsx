import { FileUp } from "lucide-react";
import { lazy, Suspense, useCallback, useDeferredValue, useMemo, useState } from "react";
import type { Category, Currency, ExchangeRate, Expense, Wallet } from "../../backend/rows";
import { QUERIES } from "../../backend/queries";
import { useQuery } from "../../backend/useQuery";
import { useLocale, useTranslations } from "../../i18n/I18nProvider";
import { dayOf, daySpan, presetRange, type Day, type HomePreset } from "../../lib/dates";
import { newestFirst, spanRun } from "../../lib/daySlices";
import { enabledCurrencies } from "../../expense/currencies";
import { DEFAULT_SORT, lazySearchTexts, searchExpenses, sortExpenses, type SortOrder } from "../../lib/expenseSearch";
import { mainCurrency, rateLookup } from "../../lib/money";
import { Link } from "../../router/router";
import { PageHeader } from "../../shell/PageHeader";
import { Button } from "../../ui/Button";
import { Separator } from "../../ui/Separator";
import { Skeleton } from "../../ui/Skeleton";
import { useToday } from "../../ui/useToday";
import { EMPTY_FORM, formFromExpense, type ExpenseForm } from "./expenseForm";
import { ExpenseTable } from "./ExpenseTable";
import { GoalCards } from "./GoalCards";
import { HomeFilters } from "./HomeFilters";
import { HomePlaceholder } from "./HomePlaceholder";
import { SummaryCards } from "./SummaryCards";
import { firstShownDay, summarize } from "./summary";
import { VoicePanelSlot } from "./VoicePanelSlot";

// The charts start loading with the view, beside the reads, and the cards and the table do not
// wait for them.
const charts = import("./HomeCharts");
const DailySpendingChart = lazy(() => charts.then((m) => ({ default: m.DailySpendingChart })));
const MonthlySpendingChart = lazy(() => charts.then((m) => ({ default: m.MonthlySpendingChart })));
const CategoryBarsChart = lazy(() => charts.then((m) => ({ default: m.CategoryBarsChart })));

// The editor and the delete prompt load when first asked for: most visits open neither.
const ExpenseDialog = lazy(() => import("./ExpenseDialog").then((m) => ({ default: m.ExpenseDialog })));
const DeleteExpenseDialog = lazy(() =>
  import("./DeleteExpenseDialog").then((m) => ({ default: m.DeleteExpenseDialog })),
);

const NO_EXPENSES: Expense[] = [];
const NO_CATEGORIES: Category[] = [];
const NO_WALLETS: Wallet[] = [];
const NO_CURRENCIES: Currency[] = [];
const NO_RATES: ExchangeRate[] = [];

/**
 * The expenses Home can show. When the day moves on to a new month, the rows read for the old
 * month, which hold every row the new one needs, stay on screen until the new read returns.
 */
function useExpensesSince(since: Day) {
  const read = useQuery(QUERIES.expensesSince(since));
  const [kept, setKept] = useState<{ since: Day; data: Expense[] } | null>(null);
  if (read.data && (kept?.data !== read.data || kept.since !== since)) setKept({ since, data: read.data });
  if (read.status === "pending" && kept && kept.since <= since)
    return { ...read, status: "success" as const, data: kept.data };
  return read;
}

function namesOf(rows: readonly { id: string; name: string }[]): ReadonlyMap<string, string> {
  return new Map(rows.map((row) => [row.id, row.name]));
}

export default function HomeView() {
  const t = useTranslations("account.expenses");
  const importTexts = useTranslations("account.import");
  const today = dayOf(useToday());
  const noon = useMemo(() => new Date(`${today}T12:00:00`), [today]);
  const since = useMemo(() => firstShownDay(noon), [noon]);
  const expensesRead = useExpensesSince(since);
  const categoriesRead = useQuery(QUERIES.enabledCategories);
  const walletsRead = useQuery(QUERIES.enabledWallets);
  const settingsRead = useQuery(QUERIES.settings);
  const ratesRead = useQuery(QUERIES.exchangeRates);
  const currenciesRead = useQuery(QUERIES.currencies);
  const isLoading = [expensesRead, categoriesRead, walletsRead, currenciesRead].some(
    (read) => read.status === "pending",
  );

  const expenses = expensesRead.data ?? NO_EXPENSES;
  const categories = categoriesRead.data ?? NO_CATEGORIES;
  const wallets = walletsRead.data ?? NO_WALLETS;
  const settings = settingsRead.data;
  const rates = useMemo(() => rateLookup(ratesRead.data), [ratesRead.data]);
  const main = useMemo(() => mainCurrency(settings, rates), [settings, rates]);
  const offeredCurrencies = useMemo(() => enabledCurrencies(settings), [settings]);

  const [preset, setPreset] = useState<HomePreset>("currentMonth");
  const [wallet, setWallet] = useState("all");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<SortOrder>(DEFAULT_SORT);
  const locale = useLocale();
  const [isAddOpen, setAddOpen] = useState(false);
  const [addForm, setAddForm] = useState<ExpenseForm>(EMPTY_FORM);
  const [editing, setEditing] = useState<{ expense: Expense; form: ExpenseForm } | null>(null);
  const [deleting, setDeleting] = useState<Expense | null>(null);

  // Once opened, a dialog stays mounted so that it can play its closing animation next time.
  const [hasAdded, setHasAdded] = useState(false);
  const [hasDeleted, setHasDeleted] = useState(false);
  const openAdd = useCallback(() => {
    setHasAdded(true);
    setAddOpen(true);
  }, []);
  const openDelete = useCallback((expense: Expense) => {
    setHasDeleted(true);
    setDeleting(expense);
  }, []);
  const closeDelete = useCallback(() => setDeleting(null), []);

  // A wallet tab whose wallet was disabled meanwhile shows every wallet.
  const shownWallet = wallet === "all" || wallets.some((w) => w.id === wallet) ? wallet : "all";
  const categoryNames = useMemo(() => namesOf(categories), [categories]);
  const walletNames = useMemo(() => namesOf(wallets), [wallets]);
  // The typed text shows at once; the list, cards and charts follow a moment later on big lists.
  const shownQuery = useDeferredValue(query);
  const isSearching = shownQuery.trim() !== "";
  const rows = useMemo(() => newestFirst(expenses), [expenses]);
  // Each row's folded text, made when a search first scans it and kept while the list and names last.
  const textsIn = useMemo(() => lazySearchTexts(rows, categoryNames, walletNames), [rows, categoryNames, walletNames]);
  const span = useMemo(() => daySpan(presetRange(preset, new Date(`${today}T12:00:00`))), [preset, today]);
  const found = useMemo(() => {
    if (!isSearching) return expenses;
    // Only the preset's days are shown, so only they are searched: a keystroke need not scan years.
    const { from, to } = spanRun(rows, span);
    return searchExpenses(rows.slice(from, to), textsIn(from, to), shownQuery);
  }, [expenses, rows, textsIn, isSearching, span, shownQuery]);
  const summaryOf = useCallback(
    (list: readonly Expense[]) => {
      const now = new Date(`${today}T12:00:00`);
      return summarize({
        expenses: list,
        categories,
        wallets,
        mainRate: main.rate,
        span: daySpan(presetRange(preset, now)),
        monthToDate: daySpan(presetRange("currentMonth", now)),
        wallet: wallets.length > 1 ? shownWallet : "all",
      });
    },
    [categories, wallets, main.rate, preset, shownWallet, today],
  );
  const unsearched = useMemo(() => summaryOf(expenses), [summaryOf, expenses]);
  const searched = useMemo(() => (isSearching ? summaryOf(found) : null), [summaryOf, found, isSearching]);
  const summary = searched ?? unsearched;
  const sorted = useMemo(
    () => sortExpenses(summary.filtered, sort, { mainRate: main.rate, categoryNames, locale }),
    [summary.filtered, sort, main.rate, categoryNames, locale],
  );

  const top = summary.groups[0];
  const uncategorized = t("uncategorized");

  return (
    <div data-view="home" className="flex flex-col gap-6">
      <PageHeader title={t("title")} />
      <VoicePanelSlot
        categories={categories}
        wallets={wallets}
        settings={settings ?? null}
        currencies={currenciesRead.data ?? NO_CURRENCIES}
        exchangeRates={ratesRead.data ?? NO_RATES}
        onManualEntry={openAdd}
      />
      {isLoading ? (
        <HomePlaceholder />
      ) : (
        <>
          <Separator />
          <section className="flex flex-col gap-4" aria-labelledby="home-dashboard">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <h2 id="home-dashboard" className="text-xl font-semibold tracking-tight">
                {t("dashboardSectionTitle")}
              </h2>
              <Button variant="outline" size="sm" asChild>
                <Link href="/account/import" data-open-import>
                  <FileUp aria-hidden />
                  {importTexts("openImport")}
                </Link>
              </Button>
            </div>
            <HomeFilters
              preset={preset}
              onPreset={setPreset}
              wallets={wallets}
              wallet={shownWallet}
              onWallet={setWallet}
              query={query}
              onQuery={setQuery}
            />
            {/* Goals are the month's spending per wallet: the search does not narrow them. */}
            <GoalCards goals={unsearched.goals} currency={main.code} />
            <SummaryCards
              total={summary.total}
              count={summary.filtered.length}
              topCategory={top?.name ?? uncategorized}
              currency={main.code}
            />
            {summary.daily.length > 0 && (
              <Suspense fallback={<Skeleton className="h-80 w-full rounded-xl" />}>
                <DailySpendingChart daily={summary.daily} currency={main.code} />
              </Suspense>
            )}
            {summary.groups.length > 0 && (
              <Suspense fallback={<Skeleton className="h-80 w-full rounded-xl" />}>
                <div className="grid gap-4 lg:grid-cols-2">
                  <MonthlySpendingChart groups={summary.groups} currency={main.code} uncategorized={uncategorized} />
                  <CategoryBarsChart groups={summary.groups} currency={main.code} uncategorized={uncategorized} />
                </div>
              </Suspense>
            )}
            <ExpenseTable
              expenses={sorted}
              sort={sort}
              onSort={setSort}
              resultKey={shownQuery}
              categoryNames={categoryNames}
              walletNames={walletNames}
              onEdit={(expense) => setEditing({ expense, form: formFromExpense(expense) })}
              onDelete={openDelete}
            />
          </section>
        </>
      )}
      {/* One boundary each: a dialog still loading never hides one already open. */}
      <Suspense fallback={null}>
        {hasAdded && (
          <ExpenseDialog
            mode={{ kind: "add" }}
            isOpen={isAddOpen}
            onOpenChange={setAddOpen}
            form={addForm}
            onFormChange={setAddForm}
            categories={categories}
            wallets={wallets}
            currencies={offeredCurrencies}
          />
        )}
      </Suspense>
      <Suspense fallback={null}>
        {editing && (
          <ExpenseDialog
            key={editing.expense.id}
            mode={{ kind: "edit", id: editing.expense.id }}
            isOpen
            onOpenChange={(isOpen) => !isOpen && setEditing(null)}
            form={editing.form}
            onFormChange={(form) => setEditing({ ...editing, form })}
            categories={categories}
            wallets={wallets}
            currencies={offeredCurrencies}
          />
        )}
      </Suspense>
      <Suspense fallback={null}>
        {hasDeleted && <DeleteExpenseDialog expense={deleting} onClose={closeDelete} />}
      </Suspense>
    </div>
  );
}
