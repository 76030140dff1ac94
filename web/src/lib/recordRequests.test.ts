import { afterEach, describe, expect, it } from "vitest";
import { onRecordingWish, takeRecordingWish, WISH_LIFETIME_MS, wishRecording } from "./recordRequests";

describe("a wish to record", () => {
  afterEach(() => void takeRecordingWish());

  it("is met once", () => {
    wishRecording(1000);
    expect(takeRecordingWish(1200)).toBe(true);
    expect(takeRecordingWish(1200)).toBe(false);
  });

  it("is forgotten when no panel came for it in time", () => {
    wishRecording(1000);
    expect(takeRecordingWish(1000 + WISH_LIFETIME_MS + 1)).toBe(false);
    // Forgotten for good, not only refused that once.
    expect(takeRecordingWish(1000)).toBe(false);
  });

  it("reaches the panel on screen, and none after it left", () => {
    const heard: string[] = [];
    const stop = onRecordingWish(() => heard.push(takeRecordingWish(2000) ? "met" : "none"));
    wishRecording(2000);
    stop();
    wishRecording(2000);
    expect(heard).toEqual(["met"]);
    // The second wish waits for the next panel.
    expect(takeRecordingWish(2000)).toBe(true);
  });
});
