import { describe, expect, it } from "vitest";
import { recordingFile } from "./recordingFile";

describe("the recording's file name and content type", () => {
  it.each([
    ["no format stated", "", "voice-expense.webm", "audio/webm"],
    ["WebM with its codec", "audio/webm;codecs=opus", "voice-expense.webm", "audio/webm;codecs=opus"],
    ["Ogg with its codec", "audio/ogg;codecs=opus", "voice-expense.ogg", "audio/ogg;codecs=opus"],
    ["MP4", "audio/mp4", "voice-expense.m4a", "audio/mp4"],
    ["MP4 with a codec", "audio/mp4;codecs=mp4a.40.2", "voice-expense.m4a", "audio/mp4;codecs=mp4a.40.2"],
    ["MPEG", "audio/mpeg", "voice-expense.mp3", "audio/mpeg"],
    ["WAV, unknown to the rule", "audio/wav", "voice-expense.m4a", "audio/wav"],
    ["a type in capitals", "Audio/WebM; codecs=opus", "voice-expense.webm", "Audio/WebM; codecs=opus"],
  ])("%s", (_, format, fileName, contentType) => {
    expect(recordingFile(format)).toEqual({ fileName, contentType });
  });
});
