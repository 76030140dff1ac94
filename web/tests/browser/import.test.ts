import { readFileSync, writeFileSync, truncateSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import type { Category, Expense } from "../../src/backend/rows";
import { fixClock } from "../support/clock";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage, type BrowserSuite, type SignedInPage } from "./suite";

// Saturday 14 March 2026, evening in Los Angeles.
const EVENING = new Date("2026-03-15T03:30:00Z");
const ZONE = "America/Los_Angeles";

type NewExpense = Partial<Expense> & Pick<Expense, "amount" | "item" | "date">;

async function addExpenses(db: BackendClient, userId: string, list: NewExpense[]) {
  const full = list.map((row) => ({ currency: "USD", amount_usd: row.amount, user_id: userId, ...row }));
  const { error } = await db.from("expenses").insert(full as never);
  if (error) throw new Error(`arranging expenses failed: ${error.message}`);
}

/** Every expense of the user, deleted ones too. */
function allExpenses(db: BackendClient): Promise<Expense[]> {
  return rows(db.from("expenses").select("*").order("date"));
}

async function userOn(suite: BrowserSuite, tag: string, path: string, arrange?: (u: SignedInPage) => Promise<void>) {
  const user = await signedInPage(suite, tag, { timezoneId: ZONE, acceptDownloads: true });
  await arrange?.(user);
  await fixClock(user.context, EVENING);
  const errors = collectErrors(user.page);
  await user.page.goto(`${suite.site}${path}`);
  return { ...user, errors };
}

async function openImport(suite: BrowserSuite, tag: string, arrange?: (u: SignedInPage) => Promise<void>) {
  const user = await userOn(suite, tag, "/en/account/import/", arrange);
  await user.page.locator('[data-view="import"]').waitFor();
  return user;
}

async function choose(page: Page, name: string, content: string | Buffer) {
  await page.locator("[data-import=file]").setInputFiles({
    name,
    mimeType: "text/csv",
    buffer: typeof content === "string" ? Buffer.from(content, "utf8") : content,
  });
}

async function counts(page: Page): Promise<Record<string, number>> {
  await page.locator("[data-import=preview]").waitFor();
  const out: Record<string, number> = {};
  for (const key of ["add", "present", "duplicate", "refused"]) {
    out[key] = Number(await page.locator(`[data-count=${key}]`).innerText());
  }
  return out;
}

async function refusals(page: Page): Promise<[number, string][]> {
  const items = page.locator("[data-refused-line]");
  const out: [number, string][] = [];
  for (let i = 0; i < (await items.count()); i++) {
    const item = items.nth(i);
    out.push([Number(await item.getAttribute("data-refused-line")), (await item.getAttribute("data-reason"))!]);
  }
  return out;
}

async function runImport(page: Page) {
  await page.locator("[data-import=start]").click();
  await page.locator("[data-import-state=finished]").waitFor();
}

async function exportFromStats(suite: BrowserSuite, page: Page): Promise<Buffer> {
  await page.goto(`${suite.site}/en/account/dashboard/`);
  await page.locator("[data-export]").click();
  const dialog = page.getByRole("dialog", { name: "Export CSV" });
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    dialog.getByRole("button", { name: "Export" }).click(),
  ]);
  return readFileSync((await download.path())!);
}

describe("import", () => {
  const suite = browserSuite();

  it("reads another account's export back as the same expenses, byte for byte, and adds nothing twice", async () => {
    const source = await userOn(suite, "import-source", "/en/account/dashboard/", async ({ db, userId }) => {
      await addExpenses(db, userId, [
        {
          amount: 35,
          currency: "MAD",
          amount_usd: 3.5,
          item: "Taxi, airport",
          date: "2026-03-14",
          category_id: "transport",
          wallet_id: "personal",
        },
        {
          amount: 12.5,
          currency: "EUR",
          amount_usd: null,
          item: "Book",
          date: "2026-03-10",
          note: 'said "keep"\nthe receipt',
        },
        {
          // The most decimal places the backend stores, written back as the same shortest text.
          amount: 0.3333,
          item: "  spaced  ",
          date: "2026-03-09",
          merchant: "Kiosk\rOne",
          category_id: "food",
        },
        { amount: 1234.5, currency: "USD", item: "=SUM(A1:A2)", date: "2026-03-02", category_id: "shopping" },
      ]);
    });
    const file = await exportFromStats(suite, source.page);
    // The header, four records and the line break inside the quoted note.
    expect(file.toString("utf8").split("\n")).toHaveLength(6);
    await source.context.close();

    const target = await openImport(suite, "import-target");
    await choose(target.page, "quibra-expenses-2026-03-15.csv", file);
    expect(await target.page.locator("[data-import-kind]").getAttribute("data-import-kind")).toBe("quibra");
    expect(await counts(target.page)).toEqual({ add: 4, present: 0, duplicate: 0, refused: 0 });
    await runImport(target.page);
    // The counts stay those the import was made from; a new choice of file is checked afresh.
    expect(await counts(target.page)).toEqual({ add: 4, present: 0, duplicate: 0, refused: 0 });
    await choose(target.page, "same-page.csv", file);
    await expect.poll(() => counts(target.page)).toEqual({ add: 0, present: 4, duplicate: 0, refused: 0 });
    expect(await exportFromStats(suite, target.page)).toEqual(file);

    // The same file again: every row is already there and the import has nothing to do.
    await target.page.goto(`${suite.site}/en/account/import/`);
    await choose(target.page, "again.csv", file);
    expect(await counts(target.page)).toEqual({ add: 0, present: 4, duplicate: 0, refused: 0 });
    expect(await target.page.locator("[data-import=start]").isDisabled()).toBe(true);
    expect((await allExpenses(target.db)).length).toBe(4);
    expect(target.errors).toEqual([]);
    await target.context.close();
  });

  it("reads a Windows-1252 bank statement with decimal commas, negative spending and an ambiguous date order", async () => {
    const user = await openImport(suite, "import-bank", async ({ db, userId }) => {
      // Already entered by hand: the file's copy is flagged and skipped.
      await addExpenses(db, userId, [{ amount: 4.2, currency: "EUR", item: "Boulangerie", date: "2026-02-03" }]);
    });
    const statement = [
      "Date;Libellé;Montant;Solde",
      "01/02/2026;Café de la Gare;-1.234,50;100,00",
      "03/02/2026;Boulangerie;-4,20;95,80",
      "05/02/2026;Salaire;2.000,00;2.095,80",
      "06/02/2026;Péage A7;-12,00;2.083,80",
    ].join("\r\n");
    await choose(user.page, "releve.csv", latin1(statement));
    await user.page.locator("[data-import=ambiguous-dates]").waitFor();
    expect(await user.page.locator("[data-import=preview]").count()).toBe(0);
    await user.page.locator("[data-setting=dateOrder]").selectOption("dmy");
    await user.page.locator("[data-setting=currency]").selectOption("EUR");
    expect(await counts(user.page)).toEqual({ add: 2, present: 0, duplicate: 1, refused: 1 });
    expect(await refusals(user.page)).toEqual([[4, "income"]]);
    expect(await user.page.locator("[data-import=rows] tbody tr td:nth-child(3)").allInnerTexts()).toEqual([
      "Café de la Gare",
      "Boulangerie",
      "Péage A7",
    ]);
    await runImport(user.page);
    const saved = (await allExpenses(user.db)).map((e) => [e.date, e.item, Number(e.amount), e.currency]);
    expect(saved).toEqual([
      ["2026-02-01", "Café de la Gare", 1234.5, "EUR"],
      ["2026-02-03", "Boulangerie", 4.2, "EUR"],
      ["2026-02-06", "Péage A7", 12, "EUR"],
    ]);
    expect(user.errors).toEqual([]);
    await user.context.close();
  });

  it("recognises a HomeBank export and creates the categories the user has not got", async () => {
    const user = await openImport(suite, "import-homebank");
    const file = [
      "date;paymode;info;payee;memo;amount;c;category;tags",
      "2026-03-01;1;;Le Bistrot;Dinner;-45,00;R;Food:Restaurant;",
      "2026-03-02;3;;;Some cash;-40,00;C;Bill:Withdrawal of cash;tag1",
      "2026-03-03;8;;Employer;Wage;1500,00;R;Wage;",
    ].join("\n");
    await choose(user.page, "homebank.csv", file);
    expect(await user.page.locator("[data-import-kind]").getAttribute("data-import-kind")).toBe("homebank");
    expect(await counts(user.page)).toEqual({ add: 2, present: 0, duplicate: 0, refused: 1 });
    // "Withdrawal of cash" goes to no category; "Restaurant" is created.
    await user.page.locator("[data-unknown=categories] select").nth(1).selectOption("none");
    // Cancel while the new category is being created: it is made once, and no expense yet.
    let cancelled!: () => void;
    const isCategoryInsert = (url: URL) => url.pathname.endsWith("/rest/v1/categories");
    await user.page.route(isCategoryInsert, async (route) => {
      if (route.request().method() !== "POST") return route.continue();
      await new Promise<void>((resolve) => (cancelled = resolve));
      await route.continue();
    });
    await user.page.locator("[data-import=start]").click();
    await expect.poll(() => cancelled !== undefined).toBe(true);
    await user.page.locator("[data-import=cancel]").click();
    cancelled();
    await user.page.locator("[data-import-state=stopped]").waitFor();
    expect(await allExpenses(user.db)).toEqual([]);
    await user.page.unroute(isCategoryInsert);
    await user.page.locator("[data-import=resume]").click();
    await user.page.locator("[data-import-state=finished]").waitFor();
    const categories = await rows(user.db.from("categories").select<Category>("*").eq("name", "Restaurant"));
    expect(categories).toHaveLength(1);
    const saved = (await allExpenses(user.db)).map((e) => [e.item, Number(e.amount), e.merchant, e.category_id]);
    expect(saved).toEqual([
      ["Dinner", 45, "Le Bistrot", categories[0]!.id],
      ["Some cash", 40, null, null],
    ]);
    await user.context.close();
  });

  it("resumes after the connection drops mid-import and leaves every row exactly once, and undo takes back exactly the import", async () => {
    const user = await openImport(suite, "import-resume", async ({ db, userId }) => {
      await addExpenses(db, userId, [{ amount: 9, item: "Mine", date: "2026-03-01" }]);
    });
    const lines = ["Date,Description,Amount,Currency"];
    // Long enough that reading the file pauses to let the page draw, which must not shift line numbers.
    for (let i = 0; i < 6000; i++) lines.push(`2026-01-${String((i % 28) + 1).padStart(2, "0")},Row ${i},${i + 1},USD`);
    // The second batch reaches the backend but its answer is lost.
    let batches = 0;
    const isBatch = (url: URL) => url.pathname.endsWith("/rest/v1/expenses") && url.searchParams.has("on_conflict");
    await user.page.route(isBatch, async (route) => {
      if (++batches === 2) {
        await route.fetch();
        await route.abort("connectionreset");
      } else await route.continue();
    });
    await choose(user.page, "big.csv", lines.join("\n"));
    expect(await counts(user.page)).toMatchObject({ add: 6000 });
    await user.page.locator("[data-import=start]").click();
    await user.page.locator("[data-import-state=stopped]").waitFor();
    expect(await user.page.locator("[data-import-state=stopped]").innerText()).toContain("500 of 6000");
    await user.page.unroute(isBatch);
    await user.page.locator("[data-import=resume]").click();
    await user.page.locator("[data-import-state=finished]").waitFor();

    const after = await allExpenses(user.db);
    expect(after).toHaveLength(6001);
    expect(new Set(after.map((e) => e.item)).size).toBe(6001);

    await user.page.locator("[data-import=undo]").click();
    await user.page.locator("[data-import-state=undone]").waitFor();
    const undone = await allExpenses(user.db);
    expect(undone.filter((e) => e.deleted_at === null).map((e) => e.item)).toEqual(["Mine"]);
    expect(undone.filter((e) => e.deleted_at !== null)).toHaveLength(6000);
    await user.context.close();
  });

  it("takes an impatient double click on Import as one click, not as Import then Cancel", async () => {
    const user = await openImport(suite, "import-double-click");
    const lines = ["Date,Description,Amount,Currency"];
    for (let i = 0; i < 1200; i++) lines.push(`2026-02-${String((i % 28) + 1).padStart(2, "0")},Row ${i},${i + 1},USD`);
    await choose(user.page, "double.csv", lines.join("\n"));
    expect(await counts(user.page)).toMatchObject({ add: 1200 });
    await user.page.locator("[data-import=start]").dblclick();
    await user.page.locator("[data-import-state=finished], [data-import-state=stopped]").waitFor();
    expect(await user.page.locator("[data-import-state]").getAttribute("data-import-state")).toBe("finished");
    expect(await allExpenses(user.db)).toHaveLength(1200);
    expect(user.errors).toEqual([]);
    await user.context.close();
  });

  it("explains every bad input and loses no good row beside it", async () => {
    const user = await openImport(suite, "import-bad");
    const problems: [string, Buffer, string][] = [
      ["empty.csv", Buffer.alloc(0), "empty"],
      ["blank.csv", Buffer.from("\n\n\n"), "empty"],
      [
        "image.csv",
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52]),
        "binary",
      ],
    ];
    for (const [name, bytes, problem] of problems) {
      await choose(user.page, name, bytes);
      await user.page.locator(`[data-import-problem=${problem}]`).waitFor();
    }
    // 200 MB is refused before a byte of it is read.
    const dir = mkdtempSync(join(tmpdir(), "quibra-import-"));
    const huge = join(dir, "huge.csv");
    writeFileSync(huge, "Date,Item,Amount\n");
    truncateSync(huge, 200 * 1024 * 1024);
    await user.page.locator("[data-import=file]").setInputFiles(huge);
    expect(await user.page.locator("[data-import-problem=tooLarge]").innerText()).toContain("50 MB");

    const file = [
      "Date,Item,Amount,Currency",
      "2026-03-01,Good one,10,USD",
      `2026-03-02,Wide,1,USD,${Array.from({ length: 996 }, (_, i) => `c${i}`).join(",")}`,
      '2026-03-03,=HYPERLINK("http://evil"),2,USD',
      '2026-03-04,"Across',
      'lines",3,USD',
      "31/02/2025,Not a day,4,USD",
      "2026-03-05,Too big,1e309,USD",
      "2026-03-06,Last good,5,USD",
      '2026-03-07,"Never closed,6,USD',
      "2026-03-08,Lost in the quote,7,USD",
    ].join("\n");
    await choose(user.page, "bad.csv", file);
    expect(await counts(user.page)).toEqual({ add: 4, present: 0, duplicate: 0, refused: 4 });
    expect(await refusals(user.page)).toEqual([
      [3, "fieldCount"],
      [7, "badDate"],
      [8, "badAmount"],
      [10, "unclosedQuote"],
    ]);
    await runImport(user.page);
    expect((await allExpenses(user.db)).map((e) => e.item)).toEqual([
      "Good one",
      '=HYPERLINK("http://evil")',
      "Across\nlines",
      "Last good",
    ]);
    expect(user.errors).toEqual([]);
    await user.context.close();
  });

  it.each([["bank-de.csv"], ["bank-de-utf16.csv"]])(
    "imports a German bank's %s: the header below the preamble, the date column picked by hand and read again",
    async (name) => {
      const user = await openImport(suite, `import-de-${name.length}`);
      await choose(user.page, name, fixture(name));
      expect(await user.page.locator("[data-setting=headerLine]").inputValue()).toBe("7");
      // "Buchungstag" is not a date word: nothing is read until the column is picked.
      await user.page.locator("[data-import=mapping]").waitFor();
      expect(await user.page.locator("[data-field=date]").inputValue()).toBe("");
      await user.page.locator("[data-field=date]").selectOption("0");
      // Picked by hand, the column's days (13.02.) leave one order: nothing to choose, no refusals for it.
      expect(await user.page.locator("[data-import=ambiguous-dates]").count()).toBe(0);
      expect(await user.page.locator("[data-setting=dateOrder]").inputValue()).toBe("dmy");
      expect(await user.page.locator("[data-setting=decimal]").inputValue()).toBe(",");
      expect(await user.page.locator("[data-setting=currency]").inputValue()).toBe("EUR");
      expect(await counts(user.page)).toEqual({ add: 3, present: 0, duplicate: 0, refused: 1 });
      expect(await refusals(user.page)).toEqual([[10, "income"]]);
      await runImport(user.page);
      const saved = await allExpenses(user.db);
      expect(saved.map((e) => [e.date, e.item, Number(e.amount), e.currency, e.merchant])).toEqual([
        ["2026-02-02", "Brötchen und Kaffee", 7.85, "EUR", "Bäckerei Müller"],
        ["2026-02-13", "Wocheneinkauf", 1234.56, "EUR", "REWE Markt GmbH"],
        ["2026-02-27", "Strom; Abschlag", 64, "EUR", "Stadtwerke"],
      ]);
      // The other encoding of the same statement holds the same expenses: nothing is added twice.
      const other = name === "bank-de.csv" ? "bank-de-utf16.csv" : "bank-de.csv";
      await choose(user.page, other, fixture(other));
      await user.page.locator("[data-field=date]").selectOption("0");
      expect(await counts(user.page)).toEqual({ add: 0, present: 0, duplicate: 3, refused: 1 });
      expect(await user.page.locator("[data-import=start]").isDisabled()).toBe(true);
      expect(user.errors).toEqual([]);
      await user.context.close();
    },
  );

  it("imports debit and credit columns, and a fee column as expenses of their own or added", async () => {
    const user = await openImport(suite, "import-split");
    await choose(user.page, "debit-credit.csv", fixture("debit-credit.csv"));
    // A wrong date order refuses every row; the preview says so and offers the order that reads them.
    await user.page.locator("[data-setting=dateOrder]").selectOption("ymd");
    expect(await counts(user.page)).toEqual({ add: 0, present: 0, duplicate: 0, refused: 4 });
    expect(await user.page.locator("[data-hint=date]").innerText()).toContain("“Date”");
    await user.page.locator("[data-fix=date]").click();
    expect(await user.page.locator("[data-setting=dateOrder]").inputValue()).toBe("dmy");
    await user.page.locator("[data-setting=currency]").selectOption("USD");
    expect(await counts(user.page)).toEqual({ add: 3, present: 0, duplicate: 0, refused: 1 });
    await runImport(user.page);
    expect((await allExpenses(user.db)).map((e) => [e.date, e.item, Number(e.amount)])).toEqual([
      ["2026-01-03", "CARD PAYMENT TESCO STORES", 23.4],
      ["2026-01-04", "DIRECT DEBIT COUNCIL TAX", 1150],
      ["2026-01-07", "CARD PAYMENT PRET A MANGER", 5.95],
    ]);
    await user.page.locator("[data-import=undo]").click();
    await user.page.locator("[data-import-state=undone]").waitFor();

    await choose(user.page, "fee.csv", fixture("fee.csv"));
    // The fee of the exchange (its amount 0) and of the cash withdrawal, each its own expense.
    expect(await counts(user.page)).toEqual({ add: 4, present: 0, duplicate: 0, refused: 1 });
    await user.page.locator("[data-setting=feeMode]").selectOption("add");
    expect(await counts(user.page)).toEqual({ add: 3, present: 0, duplicate: 0, refused: 1 });
    await runImport(user.page);
    const live = (await allExpenses(user.db)).filter((e) => e.deleted_at === null);
    expect(live.map((e) => [e.date, e.item, Number(e.amount), e.currency])).toEqual([
      ["2026-02-02", "Uber", 14.2, "EUR"],
      ["2026-02-03", "Exchanged to USD", 1.5, "EUR"],
      ["2026-02-05", "Cash at Gare du Nord", 102, "EUR"],
    ]);
    expect(user.errors).toEqual([]);
    await user.context.close();
  });

  it.each([
    [
      "statement-sgml.ofx",
      "ofx",
      [
        ["2026-03-02", "WHOLE FOODS MARKET", 42.17, "USD", null, "POS PURCHASE"],
        ["2026-03-05", "Check 1042", 120, "USD", null, null],
        ["2026-03-09", "BLUE BOTTLE COFFEE & CO", 8.5, "USD", null, null],
      ],
    ],
    [
      "statement-xml.ofx",
      "ofx",
      [
        ["2026-03-04", "MONOPRIX PARIS 11", 23.9, "EUR", null, "CB 03/03"],
        ["2026-03-06", "SNCF CONNECT", 9.8, "EUR", null, null],
      ],
    ],
    [
      "statement.qif",
      "qif",
      [
        ["2026-03-02", "Dinner with Sam", 45, "USD", "Le Bistrot", null],
        ["2026-03-05", "Rent March", 1250, "USD", "City Housing", null],
        ["2026-03-09", "Split purchase", 12.3, "USD", "Corner Shop", null],
      ],
    ],
    [
      "statement.camt053.xml",
      "camt",
      [
        ["2026-03-02", "Roman und Kalender", 19.99, "EUR", "Buchhandlung Lehmann", null],
        ["2026-03-05", "Zuerich - Bern Halbtax", 64.5, "CHF", "SBB CFF FFS", null],
      ],
    ],
  ])(
    "imports %s like a CSV file: the same preview, each row saved, nothing added twice",
    async (name, kind, expected) => {
      const user = await openImport(suite, `import-${kind}-${name.length}`, async ({ db, userId }) => {
        await addExpenses(db, userId, [{ amount: 9, item: "Mine", date: "2026-03-01" }]);
      });
      await choose(user.page, name, fixture(name));
      expect(await user.page.locator("[data-import-kind]").getAttribute("data-import-kind")).toBe(kind);
      await user.page.locator("[data-setting=currency]").selectOption("USD");
      expect(await counts(user.page)).toEqual({ add: expected.length, present: 0, duplicate: 0, refused: 1 });
      expect(await refusals(user.page)).toEqual([[expect.any(Number), "income"]]);
      await runImport(user.page);
      const saved = (await allExpenses(user.db)).filter((e) => e.item !== "Mine");
      expect(saved.map((e) => [e.date, e.item, Number(e.amount), e.currency, e.merchant, e.note])).toEqual(expected);

      await choose(user.page, `again-${name}`, fixture(name));
      await user.page.locator("[data-setting=currency]").selectOption("USD");
      expect(await counts(user.page)).toEqual({ add: 0, present: expected.length, duplicate: 0, refused: 1 });
      expect(await user.page.locator("[data-import=start]").isDisabled()).toBe(true);

      expect(await allExpenses(user.db)).toHaveLength(expected.length + 1);
      expect(user.errors).toEqual([]);
      await user.context.close();
    },
  );

  it("undoes a statement's import and nothing else", async () => {
    const user = await openImport(suite, "import-ofx-undo", async ({ db, userId }) => {
      await addExpenses(db, userId, [{ amount: 9, item: "Mine", date: "2026-03-02", currency: "USD" }]);
    });
    await choose(user.page, "statement-sgml.ofx", fixture("statement-sgml.ofx"));
    expect(await counts(user.page)).toEqual({ add: 3, present: 0, duplicate: 0, refused: 1 });
    await runImport(user.page);
    await user.page.locator("[data-import=undo]").click();
    await user.page.locator("[data-import-state=undone]").waitFor();
    const after = await allExpenses(user.db);
    expect(after.filter((e) => e.deleted_at === null).map((e) => e.item)).toEqual(["Mine"]);
    expect(after.filter((e) => e.deleted_at !== null)).toHaveLength(3);
    await user.context.close();
  });

  it("refuses a cut-short, broken or hostile statement with a clear message and writes nothing", async () => {
    const user = await openImport(suite, "import-hostile");
    const cases: [string, Buffer, string][] = [
      ["truncated.ofx", fixture("truncated.ofx"), "truncated"],
      ["truncated.camt053.xml", fixture("truncated.camt053.xml"), "truncated"],
      ["bomb.camt053.xml", fixture("bomb.camt053.xml"), "unsafe"],
      [
        "bomb.ofx",
        Buffer.from(fixture("bomb.camt053.xml").toString("utf8").replace("<Document", "<OFX><Document")),
        "unsafe",
      ],
      ["empty.qif", Buffer.from("!Type:Invst\nD01/02/2026\nNBuy\nT-100\n^\n"), "noEntries"],
    ];
    for (const [name, bytes, problem] of cases) {
      await choose(user.page, name, bytes);
      const shown = user.page.locator(`[data-import-problem=${problem}]`);
      await shown.waitFor();
      expect(await shown.getAttribute("role")).toBe("alert");
    }
    // 100 MB of statement is refused before it is read.
    const dir = mkdtempSync(join(tmpdir(), "quibra-import-"));
    const huge = join(dir, "huge.ofx");
    writeFileSync(huge, "OFXHEADER:100\n");
    truncateSync(huge, 100 * 1024 * 1024);
    await user.page.locator("[data-import=file]").setInputFiles(huge);
    await user.page.locator("[data-import-problem=tooLarge]").waitFor();
    expect(await allExpenses(user.db)).toEqual([]);
    expect(user.errors).toEqual([]);
    await user.context.close();
  });

  it("is reachable from Home and Stats and reads right to left in Arabic", async () => {
    const user = await userOn(suite, "import-entry", "/ar/account/");
    await user.page.locator("[data-open-import]").click();
    await user.page.waitForURL(/\/ar\/account\/import\/?$/);
    expect(await user.page.locator("html").getAttribute("dir")).toBe("rtl");
    expect(await user.page.locator("h1").innerText()).toBe("استيراد المصروفات");
    await user.page.goto(`${suite.site}/en/account/dashboard/`);
    await user.page.locator("[data-open-import]").click();
    await user.page.waitForURL(/\/en\/account\/import\/?$/);
    // The file button is a real file input, reachable with the keyboard.
    await user.page.keyboard.press("Tab");
    let focused = "";
    for (let i = 0; i < 30 && focused !== "file"; i++) {
      focused = await user.page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type ?? "");
      if (focused !== "file") await user.page.keyboard.press("Tab");
    }
    expect(focused).toBe("file");
    await user.context.close();
  });
});

/** A statement written from a bank's documented layout. */
function fixture(name: string): Buffer {
  return readFileSync(join(import.meta.dirname, "../fixtures/import", name));
}

/** The text in Windows-1252, which matches Latin-1 for every letter used here. */
function latin1(text: string): Buffer {
  return Buffer.from(text, "latin1");
}
