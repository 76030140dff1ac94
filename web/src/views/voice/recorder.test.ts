import { describe, expect, it } from "vitest";
import { oggOpusPlatform } from "./oggRecorder";
import { chooseFormat, joinRecording, pickPlatform } from "./recorder";

describe("the recording format", () => {
  it.each([
    [
      "Chromium: WebM with Opus",
      ["audio/webm;codecs=opus", "audio/webm", "audio/ogg;codecs=opus"],
      "audio/webm;codecs=opus",
    ],
    ["WebKit's MediaRecorder: MP4 only", ["audio/mp4"], "audio/mp4"],
    ["Ogg before plain WebM", ["audio/webm", "audio/ogg;codecs=opus"], "audio/ogg;codecs=opus"],
    ["plain WebM last", ["audio/webm"], "audio/webm"],
    ["none of them: the platform's default", ["audio/wav"], undefined],
  ])("%s", (_, supported, expected) => {
    expect(chooseFormat((format) => supported.includes(format))).toBe(expected);
  });

  it("is Ogg Opus, and only that, for our own recorder", () => {
    expect(chooseFormat(oggOpusPlatform.isTypeSupported)).toBe("audio/ogg;codecs=opus");
  });
});

describe("the joined recording", () => {
  it.each([
    ["the format the recorder reports", "audio/mp4", "audio/webm;codecs=opus", "audio/mp4"],
    ["else the chosen one", "", "audio/ogg;codecs=opus", "audio/ogg;codecs=opus"],
    ["else WebM", "", undefined, "audio/webm"],
  ])("takes %s", async (_, reported, chosen, type) => {
    const recording = joinRecording([new Blob(["ab"]), new Blob(["cd"])], reported, chosen);
    expect(recording.type).toBe(type);
    expect(await recording.text()).toBe("abcd");
  });
});

describe("the recorder a platform gets", () => {
  const platform = (name: string, isAvailable: boolean, formats: string[]) => ({
    name,
    available: () => isAvailable,
    isTypeSupported: (format: string) => formats.includes(format),
    create: () => {
      throw new Error("not made here");
    },
  });
  it.each([
    ["Chromium records WebM Opus itself", platform("native", true, ["audio/webm;codecs=opus"]), true, "native"],
    ["WebKitGTK's MP4 recorder gives way to ours", platform("native", true, ["audio/mp4"]), true, "own"],
    ["without ours, MP4 is better than nothing", platform("native", true, ["audio/mp4"]), false, "native"],
    ["no MediaRecorder at all: ours", platform("native", false, []), true, "own"],
  ])("%s", (_, native, isOwnAvailable, expected) => {
    const own = platform("own", isOwnAvailable, ["audio/ogg;codecs=opus"]);
    expect((pickPlatform(native, own) as unknown as { name: string }).name).toBe(expected);
  });
});
