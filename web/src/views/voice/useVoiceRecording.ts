// One recording at a time from the microphone: the recorder, the elapsed seconds with their
// limit, the level meter, and the release of everything the recording holds.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { levelOf } from "./meter";
import { oggOpusPlatform } from "./oggRecorder";
import { chooseFormat, joinRecording, mediaRecorderPlatform, pickPlatform, type VoiceRecorder } from "./recorder";
import type { VoiceRecordingMode } from "./types";

export const MAX_SECONDS = 30;
/** The level shown for the whole recording when the input cannot be analysed. */
const LEVEL_WITHOUT_ANALYSER = 0.35;

export interface Recording {
  blob: Blob;
  /** The recording's format, with its parameters. */
  format: string;
  mode: VoiceRecordingMode;
}

export type StartFailure = "unsupported" | "permission" | "recording";

interface Capture {
  stream: MediaStream | null;
  recorder: VoiceRecorder | null;
  pieces: Blob[];
  timer: ReturnType<typeof setInterval> | undefined;
  frame: number | undefined;
  analysis: AudioContext | null;
  analyser: AnalyserNode | null;
  isStopRequested: boolean;
}

function isRefusal(error: unknown): boolean {
  return error instanceof DOMException && (error.name === "NotAllowedError" || error.name === "SecurityError");
}

export function useVoiceRecording(onRecorded: (recording: Recording) => void) {
  const [elapsed, setElapsed] = useState(0);
  const [level, setLevel] = useState(0);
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
    clearInterval(held.timer);
    if (held.frame !== undefined) cancelAnimationFrame(held.frame);
    held.analyser = null;
    void held.analysis?.close().catch(() => undefined);
    held.analysis = null;
    setLevel(0);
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
        frame: undefined,
        analysis: null,
        analyser: null,
        isStopRequested: false,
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
        recorder.onstop = () => {
          performance.mark("voice:recorded");
          const blob = joinRecording(held.pieces, recorder.mimeType, chosen);
          held.recorder = null;
          release();
          capture.current = null;
          recorded.current({ blob, format: blob.type, mode });
        };
        startMeter(held, setLevel);
        recorder.start();
        let seconds = 0;
        held.timer = setInterval(() => {
          seconds = Math.min(MAX_SECONDS, seconds + 1);
          setElapsed(seconds);
          if (seconds >= MAX_SECONDS) requestStop();
        }, 1000);
        return null;
      } catch (error) {
        discard();
        return isRefusal(error) ? "permission" : "recording";
      }
    },
    [discard, release, requestStop],
  );

  useEffect(() => discard, [discard]);

  return { elapsed, level, start, requestStop, discard };
}

/** One read of the analyser per display frame; without analysis the level stands still. */
function startMeter(held: Capture, setLevel: (level: number) => void): void {
  try {
    const analysis = new AudioContext();
    held.analysis = analysis;
    const analyser = analysis.createAnalyser();
    analyser.fftSize = 256;
    analysis.createMediaStreamSource(held.stream!).connect(analyser);
    held.analyser = analyser;
    const magnitudes = new Uint8Array(analyser.frequencyBinCount);
    const draw = () => {
      if (!held.analyser) return;
      held.analyser.getByteFrequencyData(magnitudes);
      setLevel(levelOf(magnitudes));
      held.frame = requestAnimationFrame(draw);
    };
    held.frame = requestAnimationFrame(draw);
  } catch {
    void held.analysis?.close().catch(() => undefined);
    held.analysis = null;
    held.analyser = null;
    setLevel(LEVEL_WITHOUT_ANALYSER);
  }
}
