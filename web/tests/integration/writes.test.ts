import { beforeAll, describe, expect, it } from "vitest";
import { createQueryCache, type QueryCache } from "../../src/backend/cache";
import type { BackendClient } from "../../src/backend/client";
import { INVALIDATES, queriesFor } from "../../src/backend/queries";
import { runWrite } from "../../src/backend/write";
import { insertRow, updateSettings } from "../../src/views/settings/writes";
import { signedIn } from "./backend";

// The write path against the real backend: what a write changes is read again, nothing else is.
let client: BackendClient;
let userId = "";

beforeAll(async () => {
  ({ client } = await signedIn("writes"));
  userId = (await client.auth.getUser()).user!.id;
});

// On a fixed clock nothing turns stale by itself, so every read again is the write's doing.
function fixedCache(): QueryCache {
  return createQueryCache({ now: () => 0, network: { isOnline: () => true, onOnline: () => () => {} } });
}

describe("the write path", () => {
  it("a write that succeeds makes its entries read again and leaves the others as they were", async () => {
    const cache = fixedCache();
    const queries = queriesFor(() => client);
    await cache.fetch(queries.settings);
    const categoriesBefore = await cache.fetch(queries.allCategories);

    const result = await updateSettings({ client, cache }, userId, { dictionary_words: ["Tajine", "taxi rank"] });

    expect(result.error).toBeNull();
    expect((await cache.fetch(queries.settings)).data?.dictionary_words).toEqual(["Tajine", "taxi rank"]);
    expect(await cache.fetch(queries.allCategories)).toBe(categoriesBefore);

    await insertRow(
      { client, cache },
      "categories",
      userId,
      {
        name: "Pets",
        icon: "pawprint.fill",
        color_hex: "#34C759",
        description: null,
        is_enabled: true,
      },
      99,
    );
    expect((await cache.fetch(queries.allCategories)).data?.map((c) => c.name)).toContain("Pets");
    expect((await cache.fetch(queries.enabledCategories)).data?.map((c) => c.name)).toContain("Pets");
  });

  it("a write the backend refuses comes back as its error and makes nothing stale", async () => {
    const cache = fixedCache();
    const queries = queriesFor(() => client);
    const categoriesBefore = await cache.fetch(queries.allCategories);

    // Row-level security keeps a user from writing rows of another user.
    const result = await runWrite({ client, cache }, INVALIDATES.category, (db) =>
      db.from("categories").insert({
        id: crypto.randomUUID(),
        user_id: crypto.randomUUID(),
        name: "Not mine",
        icon: "tag.fill",
        color_hex: "#007AFF",
        sort_order: 1,
      }),
    );

    expect(result.error).not.toBeNull();
    expect(result.status).toBeGreaterThanOrEqual(400);
    expect(await cache.fetch(queries.allCategories)).toBe(categoriesBefore);
  });
});
