import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { I18nProvider } from "../i18n/I18nProvider";
import { LocaleLayout } from "./LocaleLayout";
import { RouterProvider } from "../router/router";
import { viewOf } from "./views";

// The host's bridge as the page sees it: commands answered from a script, events pushed by the test.
function standInHost(startup: string[] | null | Error) {
  const callbacks = new Map<number, (payload: unknown) => void>();
  const commands: string[] = [];
  let next = 1;
  window.__QUIBRA_HOST__ = {
    invoke: async (command: string, args?: Record<string, unknown>) => {
      commands.push(command);
      if (command === "get_startup_deeplink") {
        if (startup instanceof Error) throw startup;
        return startup;
      }
      if (command === "plugin:event|listen") return Number(args?.handler);
      return null;
    },
    transformCallback: (fn: (payload: unknown) => void) => {
      callbacks.set(next, fn);
      return next++;
    },
    Channel: class {} as never,
  };
  return {
    commands,
    emit: (urls: string[]) =>
      act(
        () => void [...callbacks.values()].forEach((fn) => fn({ event: "deep-link://new-url", id: 1, payload: urls })),
      ),
  };
}

function mount() {
  return render(
    <I18nProvider locale="en" messages={{}}>
      <RouterProvider initial={{ path: "/sign-in", search: "", View: () => null }} loadView={viewOf}>
        {(view) => (
          <LocaleLayout>
            <view.View />
          </LocaleLayout>
        )}
      </RouterProvider>
    </I18nProvider>,
  );
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 50)));

describe("the desktop sign-in listener", () => {
  let failures: unknown[][];
  let visited: string[];
  beforeEach(() => {
    window.history.replaceState(null, "", "/en/sign-in");
    window.sessionStorage.clear();
    failures = [];
    visited = [];
    vi.spyOn(console, "error").mockImplementation((...args) => {
      if (String(args[0]).startsWith("[desktop-auth]")) failures.push(args);
    });
    const push = window.history.pushState.bind(window.history);
    vi.spyOn(window.history, "pushState").mockImplementation((state, unused, url) => {
      visited.push(String(url));
      push(state, unused, url);
    });
  });
  afterEach(() => {
    cleanup();
    delete window.__QUIBRA_HOST__;
    vi.restoreAllMocks();
  });

  it("does nothing outside the host", async () => {
    mount();
    await settle();
    expect(window.location.pathname).toBe("/en/sign-in");
  });

  it("a failed callback is reported and leads to the sign-in view with auth_failed, once per address", async () => {
    const url = "quibra://auth/callback?error=access_denied&error_description=";
    const host = standInHost([url]);
    mount();
    await vi.waitFor(() => expect(visited).toEqual(["/en/sign-in?error=auth_failed"]));
    expect(failures).toEqual([["[desktop-auth] callback failed:", "access_denied"]]);
    host.emit([url, url]);
    await settle();
    expect(failures).toHaveLength(1);
    host.emit(["quibra://auth/callback?error=other"]);
    await settle();
    expect(failures).toHaveLength(2);
  });

  it("a page loaded anew does not sign in again with the callback the host still keeps", async () => {
    const url = "quibra://auth/callback?error=spent";
    standInHost([url]);
    const first = mount();
    await vi.waitFor(() => expect(visited).toEqual(["/en/sign-in?error=auth_failed"]));
    first.unmount();
    window.history.replaceState(null, "", "/en/account/debts");
    const host = standInHost([url]);
    mount();
    await settle();
    expect(host.commands).toContain("plugin:event|listen");
    expect(window.location.pathname).toBe("/en/account/debts");
    expect(failures).toHaveLength(1);
    host.emit(["quibra://auth/callback?error=fresh"]);
    await vi.waitFor(() => expect(failures).toHaveLength(2));
  });

  it.each([
    ["another host", "quibra://other/callback?error=x"],
    ["another scheme", "https://example.com/auth/callback?error=x"],
    ["no recognised parameter", "quibra://auth/callback?state=1"],
    ["one token only", "quibra://auth/callback#access_token=a"],
    ["no URL at all", "::"],
  ])("ignores %s", async (_name, url) => {
    const host = standInHost(null);
    mount();
    await settle();
    host.emit([url]);
    await settle();
    expect(failures).toEqual([]);
    expect(visited).toEqual([]);
  });

  it("still listens when the start-up URLs cannot be read", async () => {
    const host = standInHost(new Error("bridge refused"));
    mount();
    await settle();
    // The layout also hands the host its menu texts; the listener's own calls are these two.
    expect(host.commands.filter((c) => c !== "plugin:menu|set_text")).toEqual([
      "get_startup_deeplink",
      "plugin:event|listen",
    ]);
    host.emit(["quibra://auth/callback?error=late"]);
    await vi.waitFor(() => expect(visited).toEqual(["/en/sign-in?error=auth_failed"]));
    expect(failures).toEqual([["[desktop-auth] callback failed:", "late"]]);
  });

  it("cancels its subscription when it unmounts", async () => {
    const host = standInHost(null);
    const view = mount();
    await settle();
    view.unmount();
    await settle();
    expect(host.commands).toContain("plugin:event|unlisten");
  });
});
