// The Support page's form in a browser: what it sends, and how it ends on each kind of answer.
// The hosted site's /api/support is not part of this site, so its answers are played by routes.
import type { Page, Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import ar from "../../src/i18n/messages/ar.json";
import en from "../../src/i18n/messages/en.json";
import { browserSuite, newContext } from "./suite";

type Answer = "ok" | "error" | "drop" | "hang" | "limited";

/** Opens the English Support page with /api/support answering from the list, one per request. */
async function supportPage(suite: ReturnType<typeof browserSuite>, answers: Answer[]) {
  const context = await newContext(suite);
  const page = await context.newPage();
  const sent: unknown[] = [];
  await page.route("**/api/support", async (route: Route) => {
    sent.push(route.request().postDataJSON());
    const answer = answers.shift() ?? "error";
    if (answer === "ok") return route.fulfill({ status: 200, body: "{}" });
    if (answer === "error") return route.fulfill({ status: 500, body: "{}" });
    if (answer === "drop") return route.abort("connectionreset");
    if (answer === "limited") {
      return route.fulfill({ status: 429, headers: { "Retry-After": "360" }, body: '{"error":"too many"}' });
    }
    // "hang": never answered
  });
  await page.goto(`${suite.site}/en/support/`);
  await page.waitForLoadState("networkidle");
  await page.locator("button[type=submit]:not([disabled])").waitFor();
  return { context, page, sent };
}

async function fill(page: Page, name: string, email: string, message: string) {
  await page.getByLabel(en.support.formName).fill(name);
  await page.getByLabel(en.support.formEmail).fill(email);
  await page.getByLabel(en.support.formMessage).fill(message);
}

const send = (page: Page) => page.getByRole("button", { name: en.support.formSubmit }).click();
const formState = (page: Page) => page.locator("[data-support-form]").getAttribute("data-support-form");

describe("the support form", () => {
  const suite = browserSuite();

  it.each([
    ["a 500 answer", "error"],
    ["a lost connection", "drop"],
  ] as const)(
    "after %s it keeps the text, shows the error, and a second send that succeeds is thanked",
    async (_, failure) => {
      const { context, page, sent } = await supportPage(suite, [failure, "ok"]);
      await fill(page, "  Ada Lovelace ", "ada@example.com", "  The export button does nothing.\nSecond line.  ");
      await send(page);
      await expect.poll(() => formState(page)).toBe("error");
      expect(await page.getByRole("alert").textContent()).toBe(en.support.errorText);
      expect(await page.getByLabel(en.support.formName).inputValue()).toBe("  Ada Lovelace ");
      expect(await page.getByLabel(en.support.formMessage).inputValue()).toBe(
        "  The export button does nothing.\nSecond line.  ",
      );

      await send(page);
      await expect.poll(() => formState(page)).toBe("sent");
      expect(await page.getByRole("status").textContent()).toContain(en.support.successTitle);
      expect(await page.getByRole("status").textContent()).toContain(en.support.successText);
      // Sent as typed, members in order, both times.
      const body = {
        name: "  Ada Lovelace ",
        email: "ada@example.com",
        message: "  The export button does nothing.\nSecond line.  ",
      };
      expect(sent).toEqual([body, body]);
      expect(JSON.stringify(sent[0])).toBe(JSON.stringify(body));
      await context.close();
    },
  );

  it.each([
    ["an empty message", "Ada", "ada@example.com", ""],
    ["a malformed address", "Ada", "ada.example.com", "Hello"],
    ["an empty name", "", "ada@example.com", "Hello"],
  ])("%s keeps the form from sending", async (_, name, email, message) => {
    const { context, page, sent } = await supportPage(suite, ["ok"]);
    await fill(page, name, email, message);
    await send(page);
    expect(await page.evaluate(() => document.querySelector("form")!.checkValidity())).toBe(false);
    await page.waitForTimeout(300);
    expect(sent).toEqual([]);
    expect(await formState(page)).toBe("idle");
    await context.close();
  });

  it("reads Sending... and takes one message however often the button is pressed", async () => {
    const { context, page, sent } = await supportPage(suite, ["hang"]);
    await fill(page, "Ada", "ada@example.com", "Hello");
    await page.keyboard.press("Enter"); // in the message: a new line, not a send
    await page.getByRole("button", { name: en.support.formSubmit }).dblclick();
    const button = page.locator("button[type=submit]");
    await expect.poll(() => button.textContent()).toBe(en.support.formSending);
    expect(await button.isDisabled()).toBe(true);
    await page.locator("#support-name").press("Enter");
    await page.waitForTimeout(300);
    expect(sent).toHaveLength(1);
    await context.close();
  });

  it("held back by the site's rate limit, it says to wait or write by e-mail, in the page's language", async () => {
    const { context, page, sent } = await supportPage(suite, ["limited", "ok"]);
    await fill(page, "Ada", "ada@example.com", "Hello again");
    await send(page);
    await expect.poll(() => formState(page)).toBe("limited");
    expect(await page.getByRole("alert").textContent()).toBe(en.support.rateLimit.text);
    expect(await page.getByLabel(en.support.formMessage).inputValue()).toBe("Hello again");
    await send(page);
    await expect.poll(() => formState(page)).toBe("sent");
    expect(sent).toHaveLength(2);

    await page.route("**/api/support", (route: Route) => route.fulfill({ status: 429, body: "{}" }));
    await page.goto(`${suite.site}/ar/support/`);
    await page.waitForLoadState("networkidle");
    await page.locator("button[type=submit]:not([disabled])").waitFor();
    await page.locator("#support-name").fill("عائشة");
    await page.locator("#support-email").fill("aicha@example.ma");
    await page.locator("#support-message").fill("مرحبا");
    await page.locator("button[type=submit]").click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe(ar.support.rateLimit.text);
    await context.close();
  });
});
