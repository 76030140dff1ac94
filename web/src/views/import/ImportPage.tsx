import { FileUp, Undo2 } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type ReactNode } from "react";
import { QUERIES } from "../../backend/queries";
import type { Category, Wallet } from "../../backend/rows";
import { useQuery, useWriteTarget } from "../../backend/useQuery";
import { useTranslations } from "../../i18n/I18nProvider";
import { formatDayNumeric } from "../../lib/dates";
import {
  columnHints,
  dateOrdersOf,
  decodeBytes,
  fileFingerprint,
  guessMapping,
  headerCurrency,
  IMPORT_FIELDS,
  IMPORT_MAX_BYTES,
  moneyDefaults,
  readTable,
  sourceKind,
  typeColumnOf,
  type ColumnHint,
  type ColumnMapping,
  type DateOrder,
  type DecimalMark,
  type FeeMode,
  type FileProblem,
  type ImportField,
  type ImportOptions,
  type ParsedFile,
  type SourceKind,
  type SpendingSign,
} from "../../lib/importFile";
import { enabledCurrencies } from "../../expense/currencies";
import { plainAmount, rateLookup } from "../../lib/money";
import { Link } from "../../router/router";
import { PageHeader } from "../../shell/PageHeader";
import { Button } from "../../ui/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../ui/Card";
import { cn, FOCUS_RING, USER_TEXT } from "../../ui/cn";
import { buildPreview, CREATE, indexExisting, NONE, rowsToWrite, unmatched, type NameChoice } from "./preview";
import { createImportRun, type ImportRun, type RunBackend, type RunState } from "./run";
import { expensesChanged, insertNamedRow, upsertBatch, type ListKind } from "./writes";

const NO_ROWS: Category[] = [];
const NO_WALLETS: Wallet[] = [];
const SHOWN_ROWS = 10;
const SHOWN_REFUSALS = 100;

interface LoadedFile {
  name: string;
  /** The decoded text, read again when the user picks another header line. */
  text: string;
  parsed: ParsedFile;
  kind: SourceKind;
  fingerprint: Uint8Array;
  encoding: string;
}

interface Settings {
  mapping: ColumnMapping;
  /** The orders the chosen date column allows, worked out again whenever it changes. */
  orders: DateOrder[];
  feeMode: FeeMode;
  /** Null while the file's dates allow several orders and the user has not chosen. */
  dateOrder: DateOrder | null;
  decimal: DecimalMark;
  spending: SpendingSign;
  currency: string;
  keepDuplicates: boolean;
  categories: Map<string, NameChoice>;
  wallets: Map<string, NameChoice>;
}

type Reading = { kind: "idle" } | { kind: "reading"; share: number } | { kind: "problem"; problem: FileProblem };

type Writing = RunState;

const MONEY_FIELDS: readonly ImportField[] = ["amount", "debit", "credit", "fee"];

/** The order a column's dates are read in: the only one they allow, else none until the user picks. */
function orderFor(orders: readonly DateOrder[], kind: SourceKind): DateOrder | null {
  if (orders.length === 1) return orders[0]!;
  // Quicken writes the month first.
  return kind === "qif" && orders.includes("mdy") ? "mdy" : null;
}

/** The settings a freshly read table suggests. */
function settingsFor(parsed: ParsedFile, kind: SourceKind, currency: string): Settings {
  const mapping = guessMapping(parsed.header, kind);
  const orders = dateOrdersOf(parsed.records, mapping);
  const money = moneyDefaults(parsed.records, mapping);
  const isStatement = kind === "ofx" || kind === "camt";
  return {
    mapping,
    orders,
    feeMode: "separate",
    dateOrder: orderFor(orders, kind),
    decimal: kind === "quibra" || isStatement ? "." : money.decimal,
    spending: kind === "quibra" ? "positive" : kind === "firefly" || isStatement ? "negative" : money.spending,
    currency: headerCurrency(parsed.header, mapping) ?? currency,
    keepDuplicates: false,
    categories: new Map(),
    wallets: new Map(),
  };
}

const SELECT_CLASS = cn(
  "h-9 w-full rounded-md border border-zinc-200 bg-white px-2 text-sm dark:border-zinc-800 dark:bg-zinc-950",
  FOCUS_RING,
);

function Progress({ share, label }: { share: number; label: string }) {
  const percent = Math.round(share * 100);
  return (
    <div className="flex flex-col gap-1">
      <div
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        className="h-2 w-full overflow-hidden rounded-full bg-zinc-200 dark:bg-zinc-800"
      >
        <div className="h-full bg-zinc-900 transition-[width] dark:bg-zinc-100" style={{ width: `${percent}%` }} />
      </div>
      <p className="text-sm text-zinc-500 dark:text-zinc-400">
        {label} <bdi dir="ltr">{percent}%</bdi>
      </p>
    </div>
  );
}

function SelectField({
  label,
  children,
  ...rest
}: { label: string; children: ReactNode } & React.ComponentProps<"select">) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <select id={id} className={SELECT_CLASS} {...rest}>
        {children}
      </select>
    </div>
  );
}

export default function ImportView() {
  const t = useTranslations("account.import");
  const expensesText = useTranslations("account.expenses");
  const target = useWriteTarget();
  const expensesRead = useQuery(QUERIES.expenses);
  const categoriesRead = useQuery(QUERIES.enabledCategories);
  const walletsRead = useQuery(QUERIES.enabledWallets);
  const settingsRead = useQuery(QUERIES.settings);
  const ratesRead = useQuery(QUERIES.exchangeRates);
  const rates = useMemo(() => rateLookup(ratesRead.data), [ratesRead.data]);
  const currencies = useMemo(() => enabledCurrencies(settingsRead.data), [settingsRead.data]);
  const categories = categoriesRead.data ?? NO_ROWS;
  const wallets = walletsRead.data ?? NO_WALLETS;

  const [reading, setReading] = useState<Reading>({ kind: "idle" });
  const [file, setFile] = useState<LoadedFile | null>(null);
  const [settings, setSettings] = useState<Settings | null>(null);
  const [writing, setWriting] = useState<Writing>({ kind: "idle" });
  const [writtenCount, setWrittenCount] = useState(0);
  const run = useRef<ImportRun | null>(null);
  const readAbort = useRef<AbortController | null>(null);
  // The run outlives renders; it reaches the page's client through this.
  const targetRef = useRef(target);
  useEffect(() => {
    targetRef.current = target;
  });

  // The expenses the preview was checked against, held from the start of an import: the list read
  // again as batches land would only mark the file's own rows as present, at the cost of reading
  // every row of the file again.
  const [heldExisting, setHeldExisting] = useState<typeof expensesRead.data>(null);
  // A list being read again (after an import, say) may lack what was just written: the duplicate
  // check waits for it.
  const existing = heldExisting ?? (expensesRead.isFetching ? null : expensesRead.data);
  // Only what reading the rows depends on: choosing names or keeping duplicates must not read
  // every row of a large file again.
  const { mapping: rowMapping, dateOrder, decimal, spending, currency, feeMode } = settings ?? {};
  const options = useMemo((): ImportOptions | null => {
    if (!file || !rowMapping || !dateOrder || !decimal || !spending || !currency) return null;
    return {
      kind: file.kind,
      mapping: rowMapping,
      dateOrder,
      decimal,
      spending,
      currency,
      feeMode,
      headerLength: file.parsed.header.length,
      typeColumn: typeColumnOf(file.parsed.header, file.kind),
    };
  }, [file, rowMapping, dateOrder, decimal, spending, currency, feeMode]);
  const existingIndex = useMemo(() => (existing ? indexExisting(existing) : null), [existing]);
  const preview = useMemo(() => {
    if (!file || !options || !existingIndex) return null;
    return buildPreview(file.parsed, options, file.fingerprint, existingIndex, (item) => t("feeItem", { item }));
  }, [file, options, existingIndex, t]);
  const hints = useMemo(() => (file && options ? columnHints(file.parsed, options) : []), [file, options]);
  const keepDuplicates = settings?.keepDuplicates ?? false;
  const toWrite = useMemo(() => (preview ? rowsToWrite(preview, keepDuplicates) : []), [preview, keepDuplicates]);

  const unknownCategories = useMemo(
    () => (preview ? unmatched(preview.categoryNames, categories) : []),
    [preview, categories],
  );
  const unknownWallets = useMemo(() => (preview ? unmatched(preview.walletNames, wallets) : []), [preview, wallets]);

  const isBusy = writing.kind === "running" || writing.kind === "undoing" || reading.kind === "reading";

  function newRun(): ImportRun {
    const backend: RunBackend = {
      userId: async () => (await targetRef.current.client.auth.getUser()).user?.id ?? null,
      createNamed: async (kind, name, sortOrder) => {
        const { user } = await targetRef.current.client.auth.getUser();
        return insertNamedRow(targetRef.current, kind, user?.id ?? "", name, sortOrder);
      },
      upsert: (rows) => upsertBatch(targetRef.current, rows),
      changed: () => expensesChanged(targetRef.current),
    };
    return createImportRun(backend, (state, undoable) => {
      setWriting(state);
      setWrittenCount(undoable);
    });
  }

  /** Reads the text into a table; false when the file cannot be read (the problem is shown). */
  async function readInto(
    loaded: Omit<LoadedFile, "parsed" | "kind">,
    abort: AbortController,
    headerLine?: number,
  ): Promise<void> {
    setReading({ kind: "reading", share: 0 });
    let table: Awaited<ReturnType<typeof readTable>>;
    try {
      table = await readTable(loaded.text, (share) => setReading({ kind: "reading", share }), abort.signal, {
        headerLine,
      });
    } catch {
      return;
    }
    if (abort.signal.aborted) return;
    if ("problem" in table) {
      setReading({ kind: "problem", problem: table.problem });
      return;
    }
    const kind = table.format ?? sourceKind(table.parsed.header);
    setFile({ ...loaded, parsed: table.parsed, kind });
    setSettings(settingsFor(table.parsed, kind, currencies[0] ?? "USD"));
    setReading({ kind: "idle" });
  }

  async function chooseFile(chosen: File) {
    readAbort.current?.abort();
    const abort = new AbortController();
    readAbort.current = abort;
    setFile(null);
    setSettings(null);
    setWriting({ kind: "idle" });
    setWrittenCount(0);
    setHeldExisting(null);
    run.current = newRun();
    if (chosen.size > IMPORT_MAX_BYTES) {
      setReading({ kind: "problem", problem: "tooLarge" });
      return;
    }
    setReading({ kind: "reading", share: 0 });
    const bytes = new Uint8Array(await chosen.arrayBuffer());
    const decoded = decodeBytes(bytes);
    if ("problem" in decoded) {
      setReading({ kind: "problem", problem: decoded.problem });
      return;
    }
    const { user } = await target.client.auth.getUser();
    const fingerprint = await fileFingerprint(user?.id ?? "", bytes);
    await readInto({ name: chosen.name, text: decoded.text, fingerprint, encoding: decoded.encoding }, abort);
  }

  function chooseHeaderLine(line: number) {
    if (!file) return;
    readAbort.current?.abort();
    const abort = new AbortController();
    readAbort.current = abort;
    void readInto(file, abort, line);
  }

  const update = (change: Partial<Settings>) => settings && setSettings({ ...settings, ...change });

  /** A column picked by hand: what depends on it is worked out again over that column. */
  function chooseColumn(field: ImportField, column: number | undefined) {
    if (!settings || !file) return;
    const mapping = { ...settings.mapping };
    if (column === undefined) delete mapping[field];
    else mapping[field] = column;
    const change: Partial<Settings> = { mapping };
    if (field === "date") {
      change.orders = dateOrdersOf(file.parsed.records, mapping);
      change.dateOrder = orderFor(change.orders, file.kind);
    }
    if (MONEY_FIELDS.includes(field) && file.kind !== "quibra") {
      const money = moneyDefaults(file.parsed.records, mapping);
      change.decimal = money.decimal;
      if (file.kind !== "firefly") change.spending = money.spending;
    }
    update(change);
  }

  async function startImport() {
    if (!preview || !settings || !run.current) return;
    setHeldExisting(existing);
    await run.current.start({
      rows: toWrite,
      categories: { names: preview.categoryNames, rows: categories, chosen: settings.categories },
      wallets: { names: preview.walletNames, rows: wallets, chosen: settings.wallets },
      rates,
    });
  }

  const hintText = (hint: ColumnHint) => {
    const column = (index: number | undefined) =>
      index === undefined ? "" : header[index] || t("column", { number: index + 1 });
    if (hint.field === "date") return t(hint.fix ? "hint.date" : "hint.dateNone", { column: column(mapping.date) });
    if (hint.field === "amount")
      return t(hint.fix ? "hint.amount" : "hint.amountNone", {
        column: column(mapping.amount ?? mapping.debit ?? mapping.credit),
      });
    return t("hint.spending");
  };
  const fixLabel = (hint: ColumnHint) => {
    if (!hint.fix) return null;
    if ("dateOrder" in hint.fix) return t(`order.${hint.fix.dateOrder}`);
    if ("decimal" in hint.fix) return t(hint.fix.decimal === "," ? "decimalComma" : "decimalPoint");
    return t(hint.fix.spending === "negative" ? "spendingNegative" : "spendingPositive");
  };

  const fieldLabel = (field: ImportField) => t(`field.${field}`);
  const mapping = settings?.mapping ?? {};
  const header = file?.parsed.header ?? [];
  const canImport = !!preview && !isBusy && toWrite.length > 0 && writing.kind === "idle";
  const missingRequired =
    settings &&
    (mapping.date === undefined ||
      (mapping.amount === undefined && mapping.debit === undefined) ||
      (mapping.item === undefined && mapping.merchant === undefined));

  const nameChoices = (kind: ListKind, names: string[], rows: readonly { id: string; name: string }[]) =>
    names.length > 0 && (
      <div className="flex flex-col gap-2" data-unknown={kind}>
        <h3 className="text-sm font-semibold">{t(kind === "categories" ? "unknownCategories" : "unknownWallets")}</h3>
        {names.map((name) => {
          const choices = kind === "categories" ? settings!.categories : settings!.wallets;
          return (
            <SelectField
              key={name}
              label={name}
              value={choices.get(name) ?? CREATE}
              disabled={isBusy || writing.kind !== "idle"}
              onChange={(event) => {
                const next = new Map(choices);
                next.set(name, event.target.value);
                update(kind === "categories" ? { categories: next } : { wallets: next });
              }}
            >
              <option value={CREATE}>{t("createNamed", { name })}</option>
              <option value={NONE}>{t(kind === "categories" ? "noCategory" : "noWallet")}</option>
              {rows.map((row) => (
                <option key={row.id} value={row.id}>
                  {row.name}
                </option>
              ))}
            </SelectField>
          );
        })}
      </div>
    );

  return (
    <div data-view="import" className="flex flex-col gap-6">
      <PageHeader title={t("title")} />
      <p className="text-sm text-zinc-600 dark:text-zinc-400">{t("description")}</p>

      <Card>
        <CardContent className="flex flex-col gap-3 pt-6">
          <label
            className={cn(
              "inline-flex w-fit cursor-pointer items-center gap-2 rounded-md border border-zinc-200 px-3 py-2 text-sm font-medium hover:bg-zinc-50 dark:border-zinc-800 dark:hover:bg-zinc-800",
              "focus-within:ring-2 focus-within:ring-zinc-400",
              isBusy && "pointer-events-none opacity-50",
            )}
          >
            <FileUp aria-hidden className="size-4" />
            {t("chooseFile")}
            <input
              type="file"
              data-import="file"
              accept=".csv,.tsv,.txt,.ofx,.qfx,.qif,.xml,text/csv,text/tab-separated-values,text/plain,application/xml,text/xml,application/x-ofx"
              className="sr-only"
              disabled={isBusy}
              onChange={(event) => {
                const chosen = event.target.files?.[0];
                event.target.value = "";
                if (chosen) void chooseFile(chosen);
              }}
            />
          </label>
          <p className="text-xs text-zinc-500 dark:text-zinc-400">
            {t("limit", { size: IMPORT_MAX_BYTES / 1024 / 1024 })}
          </p>
          {reading.kind === "reading" && <Progress share={reading.share} label={t("reading")} />}
          {reading.kind === "problem" && (
            <p role="alert" data-import-problem={reading.problem} className="text-sm text-red-600 dark:text-red-400">
              {t(`problem.${reading.problem}`, { size: IMPORT_MAX_BYTES / 1024 / 1024 })}
            </p>
          )}
          {file && (
            <p className="text-sm" data-import-kind={file.kind}>
              <bdi className={USER_TEXT}>{file.name}</bdi> — {t(`kind.${file.kind}`)}
            </p>
          )}
        </CardContent>
      </Card>

      {file && settings && (
        <Card>
          <CardHeader>
            <CardTitle>{t("settingsTitle")}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            {file.parsed.firstLines && file.parsed.headerLine !== undefined && (
              <div className="max-w-xl">
                <SelectField
                  label={t("headerLine")}
                  data-setting="headerLine"
                  value={String(file.parsed.headerLine)}
                  disabled={writing.kind !== "idle" || reading.kind === "reading"}
                  onChange={(event) => chooseHeaderLine(Number(event.target.value))}
                >
                  {file.parsed.firstLines.map(({ line, text }) => (
                    <option key={line} value={line}>
                      {t("headerLineOption", { line, text })}
                    </option>
                  ))}
                </SelectField>
              </div>
            )}
            <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4" data-import="mapping">
              {IMPORT_FIELDS.map((field) => (
                <SelectField
                  key={field}
                  label={fieldLabel(field)}
                  data-field={field}
                  value={mapping[field] === undefined ? "" : String(mapping[field])}
                  disabled={writing.kind !== "idle"}
                  onChange={(event) =>
                    chooseColumn(field, event.target.value === "" ? undefined : Number(event.target.value))
                  }
                >
                  <option value="">{t("notInFile")}</option>
                  {header.map((name, index) => (
                    <option key={index} value={index}>
                      {name || t("column", { number: index + 1 })}
                    </option>
                  ))}
                </SelectField>
              ))}
            </div>
            {missingRequired && (
              <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                {t("mapRequired")}
              </p>
            )}
            <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
              <SelectField
                label={t("dateOrder")}
                data-setting="dateOrder"
                value={settings.dateOrder ?? ""}
                disabled={writing.kind !== "idle"}
                aria-invalid={settings.dateOrder === null}
                onChange={(event) => update({ dateOrder: (event.target.value || null) as DateOrder | null })}
              >
                {settings.dateOrder === null && <option value="">{t("chooseDateOrder")}</option>}
                {(["ymd", "dmy", "mdy"] as const).map((order) => (
                  <option key={order} value={order}>
                    {t(`order.${order}`)}
                  </option>
                ))}
              </SelectField>
              <SelectField
                label={t("decimalMark")}
                data-setting="decimal"
                value={settings.decimal}
                disabled={writing.kind !== "idle"}
                onChange={(event) => update({ decimal: event.target.value as DecimalMark })}
              >
                <option value=".">{t("decimalPoint")}</option>
                <option value=",">{t("decimalComma")}</option>
              </SelectField>
              {/* Debit and credit columns say themselves which money is spent. */}
              {(mapping.amount !== undefined || (mapping.debit === undefined && mapping.credit === undefined)) && (
                <SelectField
                  label={t("spendingSign")}
                  data-setting="spending"
                  value={settings.spending}
                  disabled={writing.kind !== "idle"}
                  onChange={(event) => update({ spending: event.target.value as SpendingSign })}
                >
                  <option value="negative">{t("spendingNegative")}</option>
                  <option value="positive">{t("spendingPositive")}</option>
                </SelectField>
              )}
              <SelectField
                label={t("fileCurrency")}
                data-setting="currency"
                value={settings.currency}
                disabled={writing.kind !== "idle"}
                onChange={(event) => update({ currency: event.target.value })}
              >
                {[...new Set([...currencies, settings.currency])].map((code) => (
                  <option key={code} value={code}>
                    {code}
                  </option>
                ))}
              </SelectField>
              {mapping.fee !== undefined && (
                <SelectField
                  label={t("feeMode")}
                  data-setting="feeMode"
                  value={settings.feeMode}
                  disabled={writing.kind !== "idle"}
                  onChange={(event) => update({ feeMode: event.target.value as FeeMode })}
                >
                  <option value="separate">{t("feeSeparate")}</option>
                  <option value="add">{t("feeAdd")}</option>
                </SelectField>
              )}
            </div>
            {hints.length > 0 && (
              <div role="alert" className="flex flex-col gap-2" data-import="hints">
                {hints.map((hint) => (
                  <div
                    key={hint.field}
                    data-hint={hint.field}
                    className="flex flex-wrap items-center gap-2 text-sm text-amber-700 dark:text-amber-400"
                  >
                    <span>{hintText(hint)}</span>
                    {hint.fix && (
                      <Button
                        variant="outline"
                        size="sm"
                        data-fix={hint.field}
                        disabled={writing.kind !== "idle"}
                        onClick={() => update(hint.fix!)}
                      >
                        {t("useChoice", { choice: fixLabel(hint)! })}
                      </Button>
                    )}
                  </div>
                ))}
              </div>
            )}
            {settings.dateOrder === null && (
              <p role="alert" data-import="ambiguous-dates" className="text-sm text-amber-700 dark:text-amber-400">
                {t("ambiguousDates")}
              </p>
            )}
            {nameChoices("categories", unknownCategories, categories)}
            {nameChoices("wallets", unknownWallets, wallets)}
          </CardContent>
        </Card>
      )}

      {preview && settings && (
        <Card data-import="preview">
          <CardHeader>
            <CardTitle>{t("previewTitle")}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <dl className="grid grid-cols-2 gap-2 sm:grid-cols-4">
              {(["add", "present", "duplicate", "refused"] as const).map((key) => (
                <div key={key} className="rounded-md border border-zinc-200 p-3 dark:border-zinc-800">
                  <dt className="text-xs text-zinc-500 dark:text-zinc-400">{t(`count.${key}`)}</dt>
                  <dd className="text-xl font-semibold tabular-nums" data-count={key}>
                    {preview.counts[key]}
                  </dd>
                </div>
              ))}
            </dl>
            {preview.counts.duplicate > 0 && (
              <label className="flex items-center gap-2 text-sm">
                <input
                  type="checkbox"
                  data-setting="keepDuplicates"
                  checked={settings.keepDuplicates}
                  disabled={writing.kind !== "idle"}
                  onChange={(event) => update({ keepDuplicates: event.target.checked })}
                />
                {t("keepDuplicates")}
              </label>
            )}
            {preview.rows.length > 0 && (
              <div className="overflow-x-auto">
                <table className="w-full text-sm" data-import="rows">
                  <caption className="pb-2 text-start text-xs text-zinc-500 dark:text-zinc-400">
                    {t("firstRows", { count: Math.min(SHOWN_ROWS, preview.rows.length) })}
                  </caption>
                  <thead className="text-zinc-500 dark:text-zinc-400">
                    <tr className="border-b border-zinc-200 dark:border-zinc-800">
                      <th className="px-2 py-2 text-start font-medium">{t("line")}</th>
                      <th className="px-2 py-2 text-start font-medium">{expensesText("date")}</th>
                      <th className="px-2 py-2 text-start font-medium">{expensesText("item")}</th>
                      <th className="px-2 py-2 text-end font-medium">{expensesText("amount")}</th>
                      <th className="px-2 py-2 text-start font-medium">{expensesText("category")}</th>
                      <th className="px-2 py-2 text-start font-medium">{t("status")}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {preview.rows.slice(0, SHOWN_ROWS).map(({ row, id, status }) => (
                      <tr
                        key={id}
                        data-row-status={status}
                        className="border-b border-zinc-100 dark:border-zinc-800/60"
                      >
                        <td className="px-2 py-1 tabular-nums">{row.line}</td>
                        <td className="px-2 py-1 whitespace-nowrap tabular-nums">{formatDayNumeric(row.date)}</td>
                        <td className="max-w-48 px-2 py-1">
                          <span className={cn(USER_TEXT, "block")}>{row.item}</span>
                        </td>
                        <td className="px-2 py-1 text-end whitespace-nowrap tabular-nums">
                          <span dir="ltr">{plainAmount(row.amount, row.currency)}</span>
                        </td>
                        <td className="px-2 py-1">
                          <bdi>{row.category ?? expensesText("uncategorized")}</bdi>
                        </td>
                        <td className="px-2 py-1">{t(`rowStatus.${status}`)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
            {preview.refused.length > 0 && (
              <div className="flex flex-col gap-1" data-import="refused">
                <h3 className="text-sm font-semibold">{t("refusedTitle")}</h3>
                <ul className="max-h-60 overflow-y-auto text-sm">
                  {preview.refused.slice(0, SHOWN_REFUSALS).map((refusal) => (
                    <li key={refusal.line} data-refused-line={refusal.line} data-reason={refusal.reason}>
                      {t("refusedLine", { line: refusal.line, reason: t(`reason.${refusal.reason}`) })}
                    </li>
                  ))}
                </ul>
                {preview.refused.length > SHOWN_REFUSALS && (
                  <p className="text-xs text-zinc-500">
                    {t("moreRefused", { count: preview.refused.length - SHOWN_REFUSALS })}
                  </p>
                )}
              </div>
            )}

            <div className="flex flex-wrap items-center gap-2">
              {writing.kind === "idle" && (
                <Button
                  data-import="start"
                  disabled={!canImport || !!missingRequired}
                  onClick={() => void startImport()}
                >
                  {t("importButton", { count: toWrite.length })}
                </Button>
              )}
              {writing.kind === "running" && (
                <Button
                  variant="outline"
                  data-import="cancel"
                  onClick={(event) => {
                    // The second click of a double click on Import lands here: it is not a Cancel.
                    if (event.detail < 2) run.current?.cancel();
                  }}
                >
                  {t("cancel")}
                </Button>
              )}
              {writing.kind === "stopped" && (
                <Button data-import="resume" onClick={() => void run.current?.resume()}>
                  {t("resume")}
                </Button>
              )}
              {(writing.kind === "finished" || writing.kind === "stopped" || writing.kind === "undoFailed") &&
                writtenCount > 0 && (
                  <Button variant="outline" data-import="undo" onClick={() => void run.current?.undo(new Date())}>
                    <Undo2 aria-hidden />
                    {t("undo")}
                  </Button>
                )}
              {(writing.kind === "finished" || writing.kind === "undone") && (
                <Button variant="ghost" asChild>
                  <Link href="/account">{t("toHome")}</Link>
                </Button>
              )}
            </div>
            <div aria-live="polite" data-import-state={writing.kind}>
              {writing.kind === "running" && writing.total > 0 && (
                <Progress
                  share={writing.done / writing.total}
                  label={t("saving", { done: writing.done, total: writing.total })}
                />
              )}
              {writing.kind === "undoing" && writing.total > 0 && (
                <Progress share={writing.done / writing.total} label={t("undoing")} />
              )}
              {writing.kind === "stopped" && (
                <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                  {t(writing.reason === "failed" ? "failed" : "cancelled", {
                    done: writing.done,
                    total: writing.total,
                  })}
                </p>
              )}
              {writing.kind === "finished" && <p className="text-sm">{t("finished", { count: writing.total })}</p>}
              {writing.kind === "undone" && <p className="text-sm">{t("undone", { count: writing.total })}</p>}
              {writing.kind === "undoFailed" && (
                <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                  {t("undoFailed", { count: writing.total })}
                </p>
              )}
            </div>
          </CardContent>
        </Card>
      )}
      {file && !preview && settings?.dateOrder !== null && !existing && (
        <p className="text-sm">{t("loadingExpenses")}</p>
      )}
    </div>
  );
}
