// The recorder behind the voice panel: one interface over the platform's MediaRecorder and our
// own Ogg Opus recorder, which the panel picks by what the platform records reliably.

/** The formats the panel asks for, most wanted first. */
export const RECORDING_FORMATS = [
  "audio/webm;codecs=opus",
  "audio/mp4",
  "audio/ogg;codecs=opus",
  "audio/webm",
] as const;

export interface VoiceRecorder {
  /** The format the recorder really uses; empty when it states none. */
  readonly mimeType: string;
  readonly recording: boolean;
  /** Starts without a time slice: the data comes when the recorder stops. */
  start(): void;
  stop(): void;
  /** The recorder hears the microphone: what is said from now on is in the recording. */
  onstart: (() => void) | null;
  /** A piece of recorded data is available. */
  ondata: ((piece: Blob) => void) | null;
  /** The recorder has stopped, after its last piece. */
  onstop: (() => void) | null;
}

export interface RecorderPlatform {
  /** Whether microphone capture and this recorder exist at all. */
  available(): boolean;
  isTypeSupported(format: string): boolean;
  /** A recorder on the stream, in the given format or the platform's default. */
  create(stream: MediaStream, format: string | undefined): VoiceRecorder;
}

/** The first wanted format the platform supports; none means the platform's default. */
export function chooseFormat(isTypeSupported: (format: string) => boolean): string | undefined {
  return RECORDING_FORMATS.find((format) => isTypeSupported(format));
}

/** One recording from its pieces: the reported format, else the chosen one, else WebM. */
export function joinRecording(pieces: readonly Blob[], reported: string, chosen: string | undefined): Blob {
  return new Blob([...pieces], { type: reported || chosen || "audio/webm" });
}

function hasCapture(): boolean {
  return typeof navigator !== "undefined" && typeof navigator.mediaDevices?.getUserMedia === "function";
}

class MediaRecorderAdapter implements VoiceRecorder {
  onstart: (() => void) | null = null;
  ondata: ((piece: Blob) => void) | null = null;
  onstop: (() => void) | null = null;
  private readonly recorder: MediaRecorder;

  constructor(stream: MediaStream, format: string | undefined) {
    this.recorder = new MediaRecorder(stream, format ? { mimeType: format } : undefined);
    this.recorder.onstart = () => this.onstart?.();
    this.recorder.ondataavailable = (event) => this.ondata?.(event.data);
    this.recorder.onstop = () => this.onstop?.();
  }

  get mimeType(): string {
    return this.recorder.mimeType;
  }

  get recording(): boolean {
    return this.recorder.state === "recording";
  }

  start(): void {
    this.recorder.start();
  }

  stop(): void {
    if (this.recorder.state !== "inactive") this.recorder.stop();
  }
}

export const mediaRecorderPlatform: RecorderPlatform = {
  available: () => hasCapture() && typeof MediaRecorder !== "undefined",
  isTypeSupported: (format) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(format),
  create: (stream, format) => new MediaRecorderAdapter(stream, format),
};

/**
 * The platform's recorder where it records Opus (Chromium: WebM), our own where it does not
 * (WebKitGTK, whose MP4 recorder loses the end of some recordings), and the platform's again
 * when ours cannot run.
 */
export function pickPlatform(native: RecorderPlatform, own: RecorderPlatform): RecorderPlatform {
  const recordsOpus =
    native.isTypeSupported("audio/webm;codecs=opus") || native.isTypeSupported("audio/ogg;codecs=opus");
  if (native.available() && recordsOpus) return native;
  return own.available() ? own : native;
}
