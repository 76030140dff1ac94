import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { collectErrors, launchChromium } from "./chromium";
import { eventually, lit, signedInPage, sql, userIdOf } from "./shell-helpers";

function storedAddress(userId: string): (string | null)[] {
  return sql<string | null>(
    `SELECT coalesce(to_json(webhook_url), 'null'::json) FROM public.settings WHERE user_id = ${lit(userId)}`,
  );
}

function storedSecret(userId: string): string | undefined {
  return sql<string>(`SELECT to_json(secret) FROM public.webhook_secrets WHERE user_id = ${lit(userId)}`)[0];
}

async function openIntegrations(page: Page, site: string): Promise<void> {
  await page.goto(`${site}/en/account/integrations/`);
  await page.getByLabel("Webhook URL").waitFor();
}

describe("the Integrations view", () => {
  let browser: Browser;
  const site = inject("siteUrl");

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => browser?.close());

  it("refuses malformed addresses, saves and removes a good one", async () => {
    const { page, context, email } = await signedInPage(browser, site, "integrations");
    const errors = collectErrors(page);
    const userId = userIdOf(email);
    await openIntegrations(page, site);
    const field = page.getByLabel("Webhook URL");
    const save = page.getByRole("button", { name: "Save" });

    for (const text of [
      "http://hooks.example.com/q",
      " https://hooks.example.com/q",
      "HTTPS://hooks.example.com/q",
      "https://",
    ]) {
      await field.fill(text);
      await save.click();
      await expect.poll(() => page.getByRole("alert").textContent()).toBe("URL must start with https://");
      expect(storedAddress(userId)).toEqual([null]);
    }

    await field.fill("https://hooks.example.com/quibra");
    await save.click();
    await expect.poll(() => page.getByRole("status").first().textContent()).toBe("Webhook URL saved");
    expect(storedAddress(userId)).toEqual(["https://hooks.example.com/quibra"]);
    const remove = page.getByRole("button", { name: "Remove" });
    await remove.waitFor();
    expect(await field.inputValue()).toBe("https://hooks.example.com/quibra");

    await remove.click();
    await expect.poll(() => page.getByRole("status").first().textContent()).toBe("Webhook removed");
    expect(await field.inputValue()).toBe("");
    expect(storedAddress(userId)).toEqual([null]);
    await expect.poll(() => remove.count()).toBe(0);

    // The example report opens on demand and is closed again on the next visit.
    await page.getByRole("button", { name: "Payload format" }).click();
    expect(await page.getByTestId("webhook-example").textContent()).toContain('"amount": 12.50,');
    await openIntegrations(page, site);
    expect(await page.getByTestId("webhook-example").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("tells a user without a settings row that nothing was saved", async () => {
    const { page, context, email } = await signedInPage(browser, site, "integrations-norow");
    const userId = userIdOf(email);
    sql(`DELETE FROM public.settings WHERE user_id = ${lit(userId)}`);
    await openIntegrations(page, site);
    await page.getByLabel("Webhook URL").fill("https://hooks.example.com/quibra");
    await page.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("Failed to save. Please try again.");
    expect(await page.getByRole("button", { name: "Remove" }).count()).toBe(0);
    await context.close();
  });

  it("shows the signing secret only when asked and rotates it", async () => {
    const { page, context, email } = await signedInPage(browser, site, "integrations-secret");
    const userId = userIdOf(email);
    await openIntegrations(page, site);
    const shown = page.getByTestId("webhook-secret");
    const before = storedSecret(userId)!;
    await expect.poll(() => shown.textContent()).toMatch(/^whsec_•+$/);
    await page.getByRole("button", { name: "Show secret" }).click();
    expect(await shown.textContent()).toBe(before);

    await page.getByRole("button", { name: "Rotate" }).click();
    await expect
      .poll(() => page.getByRole("status").first().textContent())
      .toBe("New secret in use. Update your receiver.");
    const after = await eventually(
      () => storedSecret(userId),
      (s) => s !== before,
    );
    await expect.poll(() => shown.textContent()).toBe(after);
    await context.close();
  });
});
