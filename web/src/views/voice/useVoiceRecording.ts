// One recording at a time from the microphone: the recorder, the elapsed seconds with their
// limit, the level meter, and the release of everything the recording holds.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { levelOf } from "./meter";
import { clockAt } from "./review";
import { oggOpusPlatform } from "./oggRecorder";
import { chooseFormat, joinRecording, mediaRecorderPlatform, pickPlatform, type VoiceRecorder } from "./recorder";
import type { VoiceRecordingMode } from "./types";

export const MAX_SECONDS = 30;
/** Shorter recordings are not sent: they cannot hold an expense. */
export const MIN_RECORDING_MS = 1000;
/** The level shown for the whole recording when the input cannot be analysed. */
const LEVEL_WITHOUT_ANALYSER = 0.35;

export interface Recording {
  blob: Blob;
  /** The recording's format, with its parameters. */
  format: string;
  mode: VoiceRecordingMode;
  /** From the recorder hearing the microphone to its stop. */
  durationMs: number;
}

export type StartFailure = "unsupported" | "permission" | "recording";

interface Capture {
  stream: MediaStream | null;
  recorder: VoiceRecorder | null;
  pieces: Blob[];
  timer: ReturnType<typeof setTimeout> | undefined;
  analysis: AudioContext | null;
  /** The input level now, 0 to 1; null once the recording let go of the microphone. */
  readLevel: (() => number) | null;
  isStopRequested: boolean;
  /** performance.now() when the recorder began to hear the microphone; null before. */
  startedAt: number | null;
  /** Settles the wait for the recorder to hear the microphone: false when it never will. */
  settleStart: ((isCapturing: boolean) => void) | null;
}

function isRefusal(error: unknown): boolean {
  return error instanceof DOMException && (error.name === "NotAllowedError" || error.name === "SecurityError");
}

export function useVoiceRecording(onRecorded: (recording: Recording) => void) {
  const [elapsed, setElapsed] = useState(0);
  const capture = useRef<Capture | null>(null);
  const recorded = useRef(onRecorded);
  useLayoutEffect(() => {
    recorded.current = onRecorded;
  });

  const release = useCallback(() => {
    const held = capture.current;
    if (!held) return;
    held.stream?.getTracks().forEach((track) => track.stop());
    held.stream = null;
    clearTimeout(held.timer);
    held.readLevel = null;
    void held.analysis?.close().catch(() => undefined);
    held.analysis = null;
  }, []);

  const requestStop = useCallback(() => {
    const held = capture.current;
    if (!held?.recorder?.recording || held.isStopRequested) return;
    held.isStopRequested = true;
    performance.mark("voice:finish");
    held.recorder.stop();
  }, []);

  /** Forgets the recording without processing it, even if its recorder stops late. */
  const discard = useCallback(() => {
    const held = capture.current;
    if (!held) return;
    const { recorder } = held;
    if (recorder) {
      recorder.onstop = null;
      recorder.ondata = null;
      if (recorder.recording) recorder.stop();
    }
    held.recorder = null;
    held.pieces = [];
    held.isStopRequested = false;
    held.settleStart?.(false);
    release();
    capture.current = null;
  }, [release]);

  const start = useCallback(
    async (mode: VoiceRecordingMode): Promise<StartFailure | null> => {
      const platform = pickPlatform(mediaRecorderPlatform, oggOpusPlatform);
      if (!platform.available()) return "unsupported";
      discard();
      const held: Capture = {
        stream: null,
        recorder: null,
        pieces: [],
        timer: undefined,
        analysis: null,
        readLevel: null,
        isStopRequested: false,
        startedAt: null,
        settleStart: null,
      };
      capture.current = held;
      try {
        held.stream = await navigator.mediaDevices.getUserMedia({
          audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
        });
        // A cancel or an unmount while the microphone opened.
        if (capture.current !== held) {
          held.stream.getTracks().forEach((track) => track.stop());
          return null;
        }
        setElapsed(0);
        const chosen = chooseFormat((format) => platform.isTypeSupported(format));
        const recorder = platform.create(held.stream, chosen);
        held.recorder = recorder;
        recorder.ondata = (piece) => {
          if (piece.size > 0) held.pieces.push(piece);
        };
        // The recording, its state and its clock begin when the recorder hears the microphone,
        // not when it was asked to start: our own recorder first loads its worklet.
        const capturing = new Promise<boolean>((resolve) => {
          held.settleStart = resolve;
        });
        recorder.onstart = () => held.settleStart?.(true);
        recorder.onstop = () => {
          if (held.settleStart) {
            held.settleStart(false);
            return;
          }
          performance.mark("voice:recorded");
          const durationMs = held.startedAt === null ? 0 : performance.now() - held.startedAt;
          const blob = joinRecording(held.pieces, recorder.mimeType, chosen);
          held.recorder = null;
          release();
          capture.current = null;
          recorded.current({ blob, format: blob.type, mode, durationMs });
        };
        startMeter(held);
        recorder.start();
        const isCapturing = await capturing;
        held.settleStart = null;
        if (capture.current !== held) return null;
        if (!isCapturing) throw new Error("The recorder stopped before it heard the microphone");
        const startedAt = performance.now();
        held.startedAt = startedAt;
        performance.mark("voice:capturing");
        const tick = () => {
          const { seconds, wait } = clockAt(performance.now() - startedAt, MAX_SECONDS);
          setElapsed(seconds);
          if (seconds >= MAX_SECONDS) requestStop();
          else held.timer = setTimeout(tick, wait);
        };
        held.timer = setTimeout(tick, 1000);
        return null;
      } catch (error) {
        discard();
        return isRefusal(error) ? "permission" : "recording";
      }
    },
    [discard, release, requestStop],
  );

  useEffect(() => discard, [discard]);

  // Read by the meter on each display frame, so the level never renders the panel again.
  const readLevel = useCallback(() => capture.current?.readLevel?.() ?? 0, []);

  return { elapsed, readLevel, start, requestStop, discard };
}

/** The level from an analyser of the input; without analysis the level stands still. */
function startMeter(held: Capture): void {
  try {
    const analysis = new AudioContext();
    held.analysis = analysis;
    const analyser = analysis.createAnalyser();
    analyser.fftSize = 256;
    analysis.createMediaStreamSource(held.stream!).connect(analyser);
    const magnitudes = new Uint8Array(analyser.frequencyBinCount);
    held.readLevel = () => {
      analyser.getByteFrequencyData(magnitudes);
      return levelOf(magnitudes);
    };
  } catch {
    void held.analysis?.close().catch(() => undefined);
    held.analysis = null;
    held.readLevel = () => LEVEL_WITHOUT_ANALYSER;
  }
}
