// A webhook saved in the Integrations view receives the local backend's reports of the user's
// expense changes at a test receiver on loopback, signed so that a Standard Webhooks library
// accepts them. The receiver's certificate is the one scripts/test-all hands the backend as
// QUIBRA_WEBHOOK_CA_FILE (with its key in QUIBRA_TEST_WEBHOOK_KEY), since reports go over https only,
// and the backend runs with QUIBRA_WEBHOOK_ALLOW_LOOPBACK=1, since it sends nothing to loopback otherwise.
// The view refuses loopback addresses, so the tests store them through the user's own client.
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";
import type { BackendClient } from "../../src/backend/client";
import { Webhook } from "standardwebhooks";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import ar from "../../src/i18n/messages/ar.json";
import fr from "../../src/i18n/messages/fr.json";
import { isoDay } from "../support/clock";
import { browserSuite, rows, signedInPage } from "./suite";

interface Report {
  headers: Record<string, string>;
  body: string;
}

function startReceiver(answer: (n: number) => number = () => 204) {
  const certificate = process.env.QUIBRA_WEBHOOK_CA_FILE;
  const key = process.env.QUIBRA_TEST_WEBHOOK_KEY;
  if (!certificate || !key) {
    throw new Error("start the local backend as scripts/test-all does, with QUIBRA_WEBHOOK_CA_FILE and its key");
  }
  const reports: Report[] = [];
  let requests = 0;
  const server = createServer({ cert: readFileSync(certificate), key: readFileSync(key) }, (req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk: string) => (body += chunk));
    req.on("end", () => {
      const status = answer(requests++);
      if (status < 300) reports.push({ headers: req.headers as Record<string, string>, body });
      res.writeHead(status).end();
    });
  });
  server.listen(0, "127.0.0.1");
  return { server, reports };
}

async function storeAddress(page: Page, db: BackendClient, userId: string, address: string) {
  await rows(db.from("settings").update({ webhook_url: address }).eq("user_id", userId));
  await page.reload();
  await expect.poll(() => page.getByLabel("Webhook URL").inputValue()).toBe(address);
}

describe("webhook reports", () => {
  const suite = browserSuite();
  let receiver: ReturnType<typeof startReceiver>;
  beforeAll(async () => {
    receiver = startReceiver();
    await once(receiver.server, "listening");
  });
  afterAll(() => receiver?.server.close());

  it("a saved address receives signed reports of every change, and none once it is removed", async () => {
    const { page, context, db, userId } = await signedInPage(suite, "webhook-delivery");
    const { port } = receiver.server.address() as AddressInfo;
    const address = `https://127.0.0.1:${port}/quibra`;
    await page.goto(`${suite.site}/en/account/integrations/`);
    await storeAddress(page, db, userId, address);
    const [stored] = await rows(db.from("webhook_secrets").select("secret"));
    const id = crypto.randomUUID();
    const mine = () => receiver.reports.filter((r) => r.body.includes(id));

    const day = isoDay(-1);
    await rows(
      db.from("expenses").insert({ id, user_id: userId, amount: 12.5, currency: "EUR", item: "Coffee", date: day }),
    );
    await rows(db.from("expenses").update({ item: "Coffee and cake", note: "with Sam" }).eq("id", id));
    await rows(db.from("expenses").update({ deleted_at: new Date().toISOString() }).eq("id", id));

    await expect.poll(() => mine().length, { timeout: 20_000 }).toBe(3);
    const verifier = new Webhook(stored!.secret);
    const reports = mine().map((r) => verifier.verify(r.body, r.headers) as Record<string, unknown>);
    expect(reports.map((r) => r.event)).toEqual(["expense.created", "expense.updated", "expense.deleted"]);
    for (const [i, report] of reports.entries()) {
      expect(Object.keys(report)).toEqual(["event", "timestamp", "data"]);
      expect(report.timestamp).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z$/);
      const data = report.data as Record<string, unknown>;
      expect(Object.keys(data)).toEqual([
        "id",
        "amount",
        "currency",
        "item",
        "category",
        "merchant",
        "note",
        "date",
        "wallet_id",
      ]);
      expect(data).toMatchObject({ id, amount: 12.5, currency: "EUR", date: day });
      expect(data.item).toBe(i === 0 ? "Coffee" : "Coffee and cake");
    }
    // Each report has its own id; a forged or re-signed body is refused.
    expect(new Set(mine().map((r) => r.headers["webhook-id"])).size).toBe(3);
    const forged = mine()[0]!;
    expect(() => verifier.verify(forged.body.replace("12.5", "99"), forged.headers)).toThrow();

    // Removed: a change now is not recorded. Saved again, the next change is the next report,
    // and reports of one user arrive in order, so nothing from the gap is on its way.
    await page.getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => page.getByRole("status").first().textContent()).toBe("Webhook removed");
    const gap = crypto.randomUUID();
    await rows(
      db.from("expenses").insert({ id: gap, user_id: userId, amount: 1, currency: "EUR", item: "Gap", date: day }),
    );
    await storeAddress(page, db, userId, address);
    const after = crypto.randomUUID();
    await rows(
      db.from("expenses").insert({ id: after, user_id: userId, amount: 2, currency: "EUR", item: "After", date: day }),
    );
    await expect.poll(() => receiver.reports.some((r) => r.body.includes(after)), { timeout: 20_000 }).toBe(true);
    expect(receiver.reports.some((r) => r.body.includes(gap))).toBe(false);
    await context.close();
  });

  it("lists the latest reports, warns while they fail, and a test report follows a changed address", async () => {
    const failing = startReceiver(() => 500);
    const healthy = startReceiver();
    await Promise.all([once(failing.server, "listening"), once(healthy.server, "listening")]);
    try {
      const { page, context, db, userId } = await signedInPage(suite, "webhook-log");
      const at = (r: typeof failing) => `https://127.0.0.1:${(r.server.address() as AddressInfo).port}/quibra`;
      await page.goto(`${suite.site}/en/account/integrations/`);
      const log = page.getByTestId("webhook-deliveries");
      await expect.poll(() => log.textContent()).toContain("No reports sent yet.");
      const sendTest = page.getByRole("button", { name: "Send test report" });
      expect(await sendTest.isDisabled()).toBe(true);

      await storeAddress(page, db, userId, at(failing));
      await sendTest.click();
      await expect
        .poll(() => page.getByRole("status").first().textContent())
        .toBe("Test report queued. It appears below once sent.");
      const row = log.locator("tbody tr");
      await expect.poll(() => row.first().getAttribute("data-state"), { timeout: 20_000 }).toBe("retrying");
      expect(await row.first().textContent()).toContain("webhook.test");
      expect(await row.first().textContent()).toContain("Failing, will retry");
      expect(await row.first().textContent()).toContain("Answered \u2068500\u2069");
      expect(await log.getByRole("alert").textContent()).toBe(
        "Reports to this address are failing. They are retried for about a day before they are given up.",
      );

      // The waiting report goes to the new address at once, under the same id.
      await storeAddress(page, db, userId, at(healthy));
      await expect.poll(() => row.first().getAttribute("data-state"), { timeout: 30_000 }).toBe("delivered");
      expect(await row.count()).toBe(1);
      expect(await row.first().textContent()).toContain("Answered \u2068204\u2069");
      expect(await log.getByRole("alert").count()).toBe(0);
      const delivered = healthy.reports.map((r) => JSON.parse(r.body) as { event: string });
      expect(delivered.map((r) => r.event)).toEqual(["webhook.test"]);
      await context.close();
    } finally {
      failing.server.close();
      healthy.server.close();
    }
  });

  it.each([
    ["ar", ar.account.integrations],
    ["fr", fr.account.integrations],
  ] as const)("%s: a refused report says its state and reason in the page's language, apart", async (locale, texts) => {
    const { page, context, db, userId } = await signedInPage(suite, `webhook-reason-${locale}`);
    await rows(db.from("settings").update({ webhook_url: "https://169.254.169.254/hook" }).eq("user_id", userId));
    await rows(db.from("webhook_deliveries").insert({}));
    await page.goto(`${suite.site}/${locale}/account/integrations/`);
    await page.getByRole("heading", { name: texts.webhookTitle, exact: true }).waitFor();
    const row = page.getByTestId("webhook-deliveries").locator("tbody tr").first();
    await expect.poll(() => row.getAttribute("data-state"), { timeout: 20_000 }).toBe("retrying");
    const state = row.locator("[data-delivery-state]");
    const reason = row.locator("[data-delivery-reason]");
    expect(await state.textContent()).toBe(texts.delivery.states.retrying);
    expect(await reason.textContent()).toBe(
      texts.delivery.reasons.not_public.replace("{detail}", "\u2068169.254.169.254\u2069"),
    );
    // One under the other, whatever the direction: the state never runs into its reason.
    const [above, below] = [await state.boundingBox(), await reason.boundingBox()];
    expect(below!.y).toBeGreaterThanOrEqual(above!.y + above!.height - 1);
    await context.close();
  });

  it("a user who keeps asking for test reports is told how long to wait, in their language", async () => {
    const { page, context, db, userId } = await signedInPage(suite, "webhook-test-flood");
    await page.goto(`${suite.site}/en/account/integrations/`);
    await storeAddress(page, db, userId, `https://127.0.0.1:${(receiver.server.address() as AddressInfo).port}/quibra`);
    await page.goto(`${suite.site}/fr/account/integrations/`);
    const sendTest = page.getByRole("button", { name: "Envoyer un rapport de test" });
    for (let sent = 0; sent < 5; sent++) {
      await sendTest.click();
      await expect
        .poll(() => page.getByRole("status").first().textContent())
        .toBe("Rapport de test mis en file. Il apparaît ci-dessous une fois envoyé.");
      await expect.poll(() => sendTest.isEnabled()).toBe(true);
    }
    await sendTest.click();
    await expect
      .poll(() => page.getByRole("alert").first().textContent())
      .toMatch(/^Trop de rapports de test pour le moment\. Réessayez dans \d+ s\.$/);
    const queued = await rows(db.from("webhook_deliveries").select<{ event: string }>("event"));
    expect(queued.filter((r) => r.event === "webhook.test")).toHaveLength(5);
    await context.close();
  });
});
