// Our own recorder for web views whose MediaRecorder loses the end of recordings (WebKitGTK):
// PCM from an AudioWorklet, encoded to Opus by WebCodecs and written into an Ogg file. Every
// sample the worklet saw before the stop is encoded.
import { OggOpusWriter, opusPacketSamples } from "./oggOpus";
import type { RecorderPlatform, VoiceRecorder } from "./recorder";

export const OGG_OPUS = "audio/ogg;codecs=opus";

const OPUS_RATE = 48_000;
// libopus's delay at 48 kHz, for an encoder that does not state its own.
const DEFAULT_PRE_SKIP = 312;
const PROCESSOR = "quibra-pcm-capture";
// The audio thread answers within a few render quanta. WebKit's now and then stops rendering
// under load; a recording must still start or fail, and end with what was heard, in bounded time.
const START_LIMIT_MS = 5000;
const END_LIMIT_MS = 2000;

/** The promise's outcome, or a rejection once `ms` have passed without one. */
function within<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Batches render quanta into about 40 ms blocks; on "flush" it sends what it holds and "done".
const PROCESSOR_SOURCE = `
class PcmCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.frames = 0;
    this.open = true;
    this.port.onmessage = () => {
      this.send();
      this.port.postMessage("done");
      this.open = false;
    };
  }
  send() {
    if (this.frames === 0) return;
    const pcm = new Float32Array(this.frames);
    let offset = 0;
    for (const block of this.blocks) { pcm.set(block, offset); offset += block.length; }
    this.blocks = [];
    this.frames = 0;
    this.port.postMessage(pcm, [pcm.buffer]);
  }
  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (this.open && channel) {
      this.blocks.push(channel.slice());
      this.frames += channel.length;
      if (this.frames >= 1920) this.send();
    }
    return this.open;
  }
}
registerProcessor("${PROCESSOR}", PcmCapture);
`;

/** The pre-skip an encoder states in its OpusHead description, if it gives one. */
function preSkipOf(description: AllowSharedBufferSource | undefined): number {
  if (!description) return DEFAULT_PRE_SKIP;
  const bytes = ArrayBuffer.isView(description)
    ? new Uint8Array(description.buffer, description.byteOffset, description.byteLength)
    : new Uint8Array(description);
  if (bytes.length < 19 || new TextDecoder().decode(bytes.subarray(0, 8)) !== "OpusHead") return DEFAULT_PRE_SKIP;
  return bytes[10]! | (bytes[11]! << 8);
}

class OggOpusRecorder implements VoiceRecorder {
  readonly mimeType = OGG_OPUS;
  onstart: (() => void) | null = null;
  ondata: ((piece: Blob) => void) | null = null;
  onstop: (() => void) | null = null;
  private state: "inactive" | "recording" | "stopping" = "inactive";
  private readonly stream: MediaStream;
  private context: AudioContext | null = null;
  private node: AudioWorkletNode | null = null;
  private encoder: AudioEncoder | null = null;
  private writer: OggOpusWriter | null = null;
  private frames = 0;
  private failed = false;
  private isEnded = false;
  private endTimer: ReturnType<typeof setTimeout> | undefined;

  private readonly prepared: Promise<void>;

  constructor(stream: MediaStream) {
    this.stream = stream;
    this.prepared = this.prepare();
    // A failure surfaces when the recording starts.
    this.prepared.catch(() => undefined);
  }

  get recording(): boolean {
    return this.state === "recording";
  }

  start(): void {
    if (this.state !== "inactive") return;
    this.state = "recording";
    void this.begin().catch(() => this.fail());
  }

  stop(): void {
    if (this.state !== "recording") return;
    this.state = "stopping";
    // Before the worklet is connected, begin() sends the flush itself.
    if (this.node) this.flush(this.node);
  }

  // Ends on the worklet's "done", or without it once the audio thread has had its time.
  private flush(node: AudioWorkletNode): void {
    node.port.postMessage("flush");
    this.endTimer = setTimeout(() => void this.end(), END_LIMIT_MS);
  }

  // The context and the worklet are made with the recorder, so that start() only connects the
  // microphone and the first words are not lost while a module loads.
  private async prepare(): Promise<void> {
    const context = new AudioContext({ sampleRate: OPUS_RATE });
    this.context = context;
    const url = URL.createObjectURL(new Blob([PROCESSOR_SOURCE], { type: "text/javascript" }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    this.encoder = new AudioEncoder({
      output: (chunk, metadata) => this.written(chunk, metadata),
      error: () => this.fail(),
    });
    this.encoder.configure({ codec: "opus", sampleRate: context.sampleRate, numberOfChannels: 1, bitrate: 32_000 });
  }

  private async begin(): Promise<void> {
    await within(this.prepared, START_LIMIT_MS);
    const context = this.context!;
    const node = new AudioWorkletNode(context, PROCESSOR, { numberOfInputs: 1, numberOfOutputs: 0, channelCount: 1 });
    node.port.onmessage = (event: MessageEvent<Float32Array<ArrayBuffer> | string>) => {
      if (typeof event.data === "string") void this.end();
      else this.encode(event.data);
    };
    context.createMediaStreamSource(this.stream).connect(node);
    this.node = node;
    if (context.state === "suspended") await within(context.resume(), START_LIMIT_MS);
    // A stop asked for while the worklet was loading flushes now.
    if (this.state === "stopping") this.flush(node);
    else this.onstart?.();
  }

  private encode(pcm: Float32Array<ArrayBuffer>): void {
    if (!this.encoder || !this.context || this.failed) return;
    const rate = this.context.sampleRate;
    const data = new AudioData({
      format: "f32-planar",
      sampleRate: rate,
      numberOfFrames: pcm.length,
      numberOfChannels: 1,
      timestamp: Math.round((this.frames / rate) * 1e6),
      data: pcm,
    });
    this.frames += pcm.length;
    this.encoder.encode(data);
    data.close();
  }

  private written(chunk: EncodedAudioChunk, metadata: EncodedAudioChunkMetadata | undefined): void {
    if (!this.writer) {
      this.writer = new OggOpusWriter({
        channels: 1,
        inputSampleRate: this.context?.sampleRate ?? OPUS_RATE,
        preSkip: preSkipOf(metadata?.decoderConfig?.description),
        serial: crypto.getRandomValues(new Uint32Array(1))[0]!,
      });
    }
    const packet = new Uint8Array(chunk.byteLength);
    chunk.copyTo(packet);
    this.writer.addPacket(packet, opusPacketSamples(packet));
  }

  private async end(): Promise<void> {
    if (this.isEnded) return;
    this.isEnded = true;
    clearTimeout(this.endTimer);
    try {
      if (this.encoder && this.encoder.state === "configured") await within(this.encoder.flush(), END_LIMIT_MS);
    } catch {
      this.failed = true;
    }
    const rate = this.context?.sampleRate ?? OPUS_RATE;
    const file = this.writer && !this.failed ? this.writer.finish(Math.round((this.frames * OPUS_RATE) / rate)) : null;
    this.release();
    this.state = "inactive";
    if (file) this.ondata?.(new Blob([file], { type: OGG_OPUS }));
    this.onstop?.();
  }

  private fail(): void {
    this.failed = true;
    if (this.state === "recording") this.state = "stopping";
    void this.end();
  }

  private release(): void {
    this.node?.port.close();
    this.node?.disconnect();
    this.node = null;
    if (this.encoder && this.encoder.state !== "closed") this.encoder.close();
    this.encoder = null;
    void this.context?.close().catch(() => undefined);
    this.context = null;
  }
}

export const oggOpusPlatform: RecorderPlatform = {
  available: () =>
    typeof navigator !== "undefined" &&
    typeof navigator.mediaDevices?.getUserMedia === "function" &&
    typeof AudioWorkletNode !== "undefined" &&
    typeof AudioEncoder !== "undefined",
  isTypeSupported: (format) => format.replace(/\s/g, "").toLowerCase() === OGG_OPUS,
  create: (stream) => new OggOpusRecorder(stream),
};
