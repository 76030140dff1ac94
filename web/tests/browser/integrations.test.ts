import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { BackendClient } from "../../src/backend/client";
import { ownerDb } from "../support/owner-db";
import { collectErrors } from "./chromium";
import { browserSuite, rows, signedInPage } from "./suite";

async function storedAddress(db: BackendClient): Promise<(string | null)[]> {
  const settings = await rows(db.from("settings").select("webhook_url"));
  return settings.map((row) => row.webhook_url);
}

async function storedSecret(db: BackendClient): Promise<string | undefined> {
  const secrets = await rows(db.from("webhook_secrets").select("secret"));
  return secrets[0]?.secret;
}

async function openIntegrations(page: Page, site: string): Promise<void> {
  await page.goto(`${site}/en/account/integrations/`);
  await page.getByLabel("Webhook URL").waitFor();
}

describe("the Integrations view", () => {
  const suite = browserSuite();
  const site = suite.site;

  it("refuses malformed addresses, saves and removes a good one", async () => {
    const { page, context, db } = await signedInPage(suite, "integrations");
    const errors = collectErrors(page);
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
      expect(await storedAddress(db)).toEqual([null]);
    }

    await field.fill("https://hooks.example.com/quibra");
    await save.click();
    await expect.poll(() => page.getByRole("status").first().textContent()).toBe("Webhook URL saved");
    expect(await storedAddress(db)).toEqual(["https://hooks.example.com/quibra"]);
    const remove = page.getByRole("button", { name: "Remove" });
    await remove.waitFor();
    expect(await field.inputValue()).toBe("https://hooks.example.com/quibra");

    await remove.click();
    await expect.poll(() => page.getByRole("status").first().textContent()).toBe("Webhook removed");
    expect(await field.inputValue()).toBe("");
    expect(await storedAddress(db)).toEqual([null]);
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
    const { page, context, userId } = await signedInPage(suite, "integrations-norow");
    ownerDb.delete("settings", { user_id: userId });
    await openIntegrations(page, site);
    await page.getByLabel("Webhook URL").fill("https://hooks.example.com/quibra");
    await page.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("Failed to save. Please try again.");
    expect(await page.getByRole("button", { name: "Remove" }).count()).toBe(0);
    await context.close();
  });

  it("shows the signing secret only when asked and rotates it", async () => {
    const { page, context, db } = await signedInPage(suite, "integrations-secret");
    await openIntegrations(page, site);
    const shown = page.getByTestId("webhook-secret");
    const before = await storedSecret(db);
    await expect.poll(() => shown.textContent()).toMatch(/^whsec_•+$/);
    await page.getByRole("button", { name: "Show secret" }).click();
    expect(await shown.textContent()).toBe(before);

    await page.getByRole("button", { name: "Rotate" }).click();
    await expect
      .poll(() => page.getByRole("status").first().textContent())
      .toBe("New secret in use. Update your receiver.");
    await expect.poll(() => storedSecret(db)).not.toBe(before);
    const after = await storedSecret(db);
    await expect.poll(() => shown.textContent()).toBe(after);
    await context.close();
  });

  it("refuses addresses of this computer or a private network in any spelling, in the user's language", async () => {
    const { page, context, db } = await signedInPage(suite, "integrations-inside");
    await openIntegrations(page, site);
    const field = page.getByLabel("Webhook URL");
    const save = page.getByRole("button", { name: "Save" });
    for (const text of [
      "https://127.0.0.1:8443/hook",
      "https://2130706433/hook",
      "https://127.1/hook",
      "https://0x7f.1/hook",
      "https://localhost/hook",
      "https://[::1]/hook",
      "https://[::ffff:127.0.0.1]/hook",
      "https://10.0.0.8/hook",
      "https://169.254.169.254/latest/meta-data/",
      "https://[fd00::1]/hook",
    ]) {
      await field.fill(text);
      await save.click();
      await expect
        .poll(() => page.getByRole("alert").textContent())
        .toBe(
          "This address points to this computer or a private network. Webhooks can only be sent to public internet addresses.",
        );
      expect(await storedAddress(db)).toEqual([null]);
    }

    await page.goto(`${site}/ar/account/integrations/`);
    await page.getByRole("button", { name: "حفظ" }).waitFor();
    expect(await page.evaluate(() => document.documentElement.dir)).toBe("rtl");
    await page.locator("#webhook-url").fill("https://192.168.1.1/hook");
    await page.locator("#webhook-url").press("Enter");
    await expect
      .poll(() => page.getByRole("alert").textContent())
      .toBe(
        "يشير هذا العنوان إلى هذا الحاسوب أو إلى شبكة خاصة. لا يمكن إرسال الويب هوك إلا إلى عناوين عامة على الإنترنت.",
      );
    expect(await storedAddress(db)).toEqual([null]);
    await context.close();
  });
});
