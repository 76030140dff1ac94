import { describe, expect, it } from "vitest";
import { createBackendClient } from "../../src/backend/client";
import { memoryStore, newClient, signedIn } from "./backend";

describe("table requests against the backend", () => {
  it("writes and reads debts through every form the views use", async () => {
    const { client } = await signedIn("tables");
    const { user } = await client.auth.getUser();
    const userId = user!.id;
    const debts = client.from("debts");

    expect(
      await debts.insert({
        id: "d-open",
        user_id: userId,
        amount: 10,
        currency: "USD",
        description: "Lunch",
        direction: "owed_to_me",
        due_date: "2026-01-05",
      }),
    ).toEqual({ data: null, error: null, status: 201 });
    const upsert = await debts.upsert(
      [
        {
          id: "d-voice",
          user_id: userId,
          amount: 5,
          currency: "EUR",
          description: "Taxi",
          direction: "unspecified",
          deleted_at: null,
        },
        {
          id: "d-later",
          user_id: userId,
          amount: 7,
          currency: "EUR",
          description: "Book",
          direction: "unspecified",
          person: "Sam",
        },
      ],
      "id,user_id",
    );
    expect(upsert.error).toBeNull();
    // The same upsert again changes rows instead of failing on the duplicates.
    expect(
      (
        await debts.upsert(
          [
            {
              id: "d-voice",
              user_id: userId,
              amount: 6,
              currency: "EUR",
              description: "Taxi",
              direction: "unspecified",
            },
          ],
          "id,user_id",
        )
      ).error,
    ).toBeNull();
    expect(
      (
        await debts
          .update({ is_settled: true, settled_at: new Date().toISOString() })
          .eq("id", "d-later")
          .eq("user_id", userId)
      ).error,
    ).toBeNull();

    const list = await debts
      .select("*")
      .is("deleted_at", null)
      .order("is_settled")
      .order("due_date", { nullsLast: true });
    expect(list.error).toBeNull();
    expect(list.data?.map((d) => [d.id, Number(d.amount)])).toEqual([
      ["d-open", 10],
      ["d-voice", 6],
      ["d-later", 7],
    ]);

    expect((await debts.update({ deleted_at: new Date().toISOString() }).eq("id", "d-open")).error).toBeNull();
    const left = await debts.select("id").is("deleted_at", null).order("id");
    expect(left.data).toEqual([{ id: "d-later" }, { id: "d-voice" }]);
  });

  it("single and optional single-row reads", async () => {
    const { client } = await signedIn("single");
    const settings = await client.from("settings").select("*").single();
    expect(settings).toMatchObject({ error: null, status: 200 });
    expect(settings.data).toMatchObject({ user_id: expect.any(String) });

    const manyAsOne = await client.from("categories").select("id").single();
    expect(manyAsOne).toMatchObject({ data: null, status: 406, error: { code: "PGRST116" } });

    const manyAsOptional = await client.from("categories").select("id").maybeSingle();
    expect(manyAsOptional.status).toBe(406);
    expect(manyAsOptional.error).toMatchObject({
      code: "PGRST116",
      message: "JSON object requested, multiple (or no) rows returned",
    });
    expect(manyAsOptional.error?.details).toMatch(
      /^Results contain \d+ rows, application\/vnd\.pgrst\.object\+json requires 1 row$/,
    );

    const none = await client.from("categories").select("id").eq("id", "no-such-category").maybeSingle();
    expect(none).toEqual({ data: null, error: null, status: 200 });

    const created = await client.from("categories").insert({
      id: "c-new",
      name: "Pets",
      icon: "tag.fill",
      color_hex: "#007AFF",
      sort_order: 99,
      user_id: (await client.auth.getUser()).user!.id,
    });
    expect(created.error).toBeNull();
    expect((await client.from("categories").delete().eq("id", "c-new")).error).toBeNull();
    expect((await client.from("categories").select("id").eq("id", "c-new").maybeSingle()).data).toBeNull();
  });

  it("without a session the publishable key is the bearer and no user's rows come back", async () => {
    const { client } = newClient();
    const result = await client.from("expenses").select("*");
    expect(result.data ?? []).toEqual([]);
  });

  it("a backend that does not answer yields status 0 and an empty code", async () => {
    const client = createBackendClient({
      baseUrl: "http://127.0.0.1:9",
      publishableKey: "sb_publishable_test",
      storage: memoryStore(),
      isDesktop: true,
      openAuthorizePage: () => {},
    });
    const result = await client.from("expenses").select("*");
    expect(result).toMatchObject({ data: null, status: 0, error: { code: "", details: null, hint: null } });
    expect(result.error?.message).toMatch(/^TypeError: /);
  });
});
