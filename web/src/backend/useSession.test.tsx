import { act, cleanup, render, screen } from "@testing-library/react";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, expect, it } from "vitest";
import { createBackendClient } from "./client";
import type { KeyValueStore } from "./storage";
import { useSession } from "./useSession";

afterEach(cleanup);

it("follows the session from the first answer through sign-out", async () => {
  // The sign-out request goes to a real server on loopback, which accepts it.
  const server = createServer((_req, res) => {
    res.writeHead(204, {
      "access-control-allow-origin": "*",
      "access-control-allow-headers": "*",
      "access-control-allow-methods": "POST, GET",
    });
    res.end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const map = new Map<string, string>();
  const storage: KeyValueStore = {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
  map.set(
    "sb-127-auth-token",
    JSON.stringify({
      access_token: "a",
      refresh_token: "r",
      expires_at: Date.now() / 1000 + 3600,
      user: { id: "u-7", email: "u7@example.com" },
    }),
  );
  const client = createBackendClient({
    baseUrl: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    publishableKey: "sb_publishable_test",
    storage,
    isDesktop: true,
    openAuthorizePage: () => {},
  });

  function Who() {
    const { data, isPending } = useSession(client);
    return <p data-testid="who">{isPending ? "pending" : (data?.user.email ?? "nobody")}</p>;
  }
  render(<Who />);
  expect(screen.getByTestId("who").textContent).toBe("pending");
  await screen.findByText("u7@example.com");

  await act(async () => {
    expect((await client.auth.signOut()).error).toBeNull();
  });
  expect(screen.getByTestId("who").textContent).toBe("nobody");
  await new Promise<void>((resolve) => server.close(() => resolve()));
});
