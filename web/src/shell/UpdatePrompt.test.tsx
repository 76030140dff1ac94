import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../i18n/I18nProvider";
import ar from "../i18n/messages/ar.json";
import en from "../i18n/messages/en.json";
import type { HostChannel } from "../lib/bridge";
import { UpdatePrompt } from "./UpdatePrompt";
import { CHECK_EVERY_MS, type DownloadEvent } from "./updateProgress";

// The host as the page sees it: each check answers the next version of the script (null: none),
// and the test settles the download through the channel the prompt handed over.
function standInHost(versions: (string | null)[], installKind?: string) {
  const calls: string[] = [];
  const download: {
    channel?: HostChannel<DownloadEvent>;
    settle?: (outcome: Error | null) => void;
  } = {};
  window.__QUIBRA_HOST__ = {
    invoke: (command: string, args?: Record<string, unknown>) => {
      calls.push(command);
      if (command === "plugin:updater|check") {
        const version = versions.shift() ?? null;
        return Promise.resolve(
          version && { rid: 1, currentVersion: "0.1.2", version, body: "Line one\nLine two", installKind },
        );
      }
      if (command === "plugin:updater|download_and_install") {
        download.channel = args?.onEvent as HostChannel<DownloadEvent>;
        return new Promise((resolve, reject) => {
          download.settle = (outcome) => (outcome ? reject(outcome) : resolve(null));
        });
      }
      return Promise.resolve(null);
    },
    transformCallback: () => 0,
    Channel: class {
      id = 0;
      onmessage: (message: unknown) => void = () => undefined;
    } as never,
  };
  return {
    calls: () => calls,
    checks: () => calls.filter((c) => c === "plugin:updater|check").length,
    send: (message: DownloadEvent) => act(() => download.channel?.onmessage(message)),
    settle: (outcome: Error | null) => act(async () => download.settle?.(outcome)),
  };
}

const mount = (locale: "en" | "ar" = "en", messages: typeof en = en) =>
  render(
    <I18nProvider locale={locale} messages={messages}>
      <UpdatePrompt />
    </I18nProvider>,
  );
const anHourLater = () => act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const title = () => screen.queryByRole("dialog")?.querySelector("h2")?.textContent ?? null;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the update prompt", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    delete window.__QUIBRA_HOST__;
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("checks at once and every hour while mounted, and stops when unmounted", async () => {
    const host = standInHost([null, null, null]);
    const { unmount } = mount();
    await settle();
    expect(host.checks()).toBe(1);
    await anHourLater();
    expect(host.checks()).toBe(2);
    unmount();
    await anHourLater();
    expect(host.checks()).toBe(2);
  });

  it("does not offer a version put off with Later again, but offers a newer one", async () => {
    standInHost(["0.2.0", "0.2.0", "0.3.0"]);
    mount();
    await settle();
    expect(title()).toBe("Update available — v0.2.0");
    expect(screen.getByRole("region", { name: "Release notes" }).textContent).toBe("Line one\nLine two");
    fireEvent.click(button("Later"));
    expect(title()).toBeNull();
    await anHourLater();
    expect(title()).toBeNull();
    await anHourLater();
    expect(title()).toBe("Update available — v0.3.0");
  });

  it("shows the download capped at 100 %, cannot be closed meanwhile, and offers a restart", async () => {
    const host = standInHost(["0.2.0"]);
    mount();
    await settle();
    fireEvent.click(button("Install update"));
    await host.send({ event: "Started", data: { contentLength: 200 } });
    await host.send({ event: "Progress", data: { chunkLength: 50 } });
    expect(screen.getByText("25%")).toBeTruthy();
    expect(button("Downloading…").disabled).toBe(true);
    expect(button("Later").disabled).toBe(true);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(title()).toBe("Update available — v0.2.0");
    await host.send({ event: "Progress", data: { chunkLength: 400 } });
    expect(screen.getByText("100%")).toBeTruthy();
    await host.settle(null);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Restart now", ""]);
  });

  it("reports a failed installation and lets the user try again", async () => {
    const failures: unknown[][] = [];
    vi.spyOn(console, "error").mockImplementation((...args) => void failures.push(args));
    const host = standInHost(["0.2.0"]);
    mount();
    await settle();
    fireEvent.click(button("Install update"));
    await host.send({ event: "Started", data: { contentLength: null } });
    await host.send({ event: "Progress", data: { chunkLength: 999 } });
    expect(screen.getByText("0%")).toBeTruthy();
    await host.settle(new Error("the signature does not match the package"));
    expect(failures).toContainEqual([
      "[updater] install failed:",
      new Error("the signature does not match the package"),
    ]);
    expect(screen.getByRole("alert").textContent).toBe("Update failed. Please try again later.");
    expect(screen.queryByText("0%")).toBeNull();
    expect(button("Install update").disabled).toBe(false);
    expect(button("Later").disabled).toBe(false);
  });

  it("inside a package-managed install, tells that the system installs the version and never downloads", async () => {
    const host = standInHost(["0.2.0", "0.2.0", "0.3.0"], "deb");
    mount();
    await settle();
    expect(title()).toBe("Update available — v0.2.0");
    expect(
      screen.getByText("A new version of Quibra is available. Your system's software updates will install it."),
    ).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Install update" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Restart now" })).toBeNull();
    fireEvent.click(button("OK"));
    expect(title()).toBeNull();
    await anHourLater();
    expect(title()).toBeNull();
    await anHourLater();
    expect(title()).toBe("Update available — v0.3.0");
    expect(host.calls()).not.toContain("plugin:updater|download_and_install");
  });

  it("says the same in Arabic", async () => {
    standInHost(["0.2.0"], "deb");
    mount("ar", ar as typeof en);
    await settle();
    expect(screen.getByText(ar.account.updaterManaged.description)).toBeTruthy();
    expect(button(ar.account.updaterManaged.dismiss)).toBeTruthy();
    expect(screen.queryByRole("button", { name: ar.account.updater.install })).toBeNull();
  });
});
