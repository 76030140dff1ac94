import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createTranslator, type Messages } from "./translator";

const messages: Messages = {
  home: { description: "Tracking is <bold>stupidly simple</bold> now." },
  account: {
    dashboard: { expenseCount: "{count} expenses in this period", periodLabel: "{from} - {to}" },
    debts: { title: "Debts" },
  },
  quote: { text: "Don't worry, it's fine" },
};

describe("translator", () => {
  afterEach(() => vi.restoreAllMocks());

  it("looks keys up relative to a namespace and fills placeholders", () => {
    const t = createTranslator(messages, "en", "account.dashboard");
    expect(t("expenseCount", { count: 0 })).toBe("0 expenses in this period");
    expect(t("periodLabel", { from: "Dec 1", to: "Dec 15" })).toBe("Dec 1 - Dec 15");
  });

  it("shows apostrophes unchanged", () => {
    expect(createTranslator(messages, "en")("quote.text")).toBe("Don't worry, it's fine");
  });

  it.each([
    ["account.debts", "nothing", "account.debts.nothing"],
    ["account", "debts.missing", "account.debts.missing"],
    // A namespace is not a message.
    [undefined, "account.debts", "account.debts"],
  ])("a missing key in %s shows its dotted path %s and reports it", (ns, key, shown) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(createTranslator(messages, "en", ns)(key)).toBe(shown);
    expect(error).toHaveBeenCalledOnce();
  });

  it("a missing placeholder argument shows the key's path instead of throwing", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(createTranslator(messages, "fr", "account.dashboard")("expenseCount")).toBe(
      "account.dashboard.expenseCount",
    );
  });

  it("renders the bold tag through the view's renderer without visible tags", () => {
    const t = createTranslator(messages, "en", "home");
    const html = renderToStaticMarkup(
      <p>{t.rich("description", {}, { bold: (chunks) => <strong>{chunks}</strong> })}</p>,
    );
    expect(html).toBe("<p>Tracking is <strong>stupidly simple</strong> now.</p>");
  });
});
