// A writer of Ogg Opus streams: Opus packets in, one Ogg file out. Used where the platform's
// recorder cannot give us a whole recording; the packets come from the WebCodecs encoder.

const OPUS_RATE = 48_000;
const MAX_SEGMENTS = 255;
// Pages close after about a second of audio, which keeps a page's loss or a seek cheap.
const PAGE_SAMPLES = OPUS_RATE;

const FLAG_CONTINUED = 0x01;
const FLAG_FIRST = 0x02;
const FLAG_LAST = 0x04;
/** The granule position of a page on which no packet ends. */
const NO_GRANULE = -1n;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let byte = 0; byte < 256; byte++) {
    let crc = byte << 24;
    for (let bit = 0; bit < 8; bit++) crc = crc & 0x8000_0000 ? (crc << 1) ^ 0x04c1_1db7 : crc << 1;
    table[byte] = crc >>> 0;
  }
  return table;
})();

/** The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting from 0. */
export function oggCrc(bytes: Uint8Array): number {
  let crc = 0;
  for (const byte of bytes) crc = ((crc << 8) ^ CRC_TABLE[((crc >>> 24) ^ byte) & 0xff]!) >>> 0;
  return crc;
}

/** Lacing values of a packet: runs of 255 and a final value below 255, 0 when it divides. */
export function lacingOf(length: number): number[] {
  const values: number[] = new Array<number>(Math.floor(length / 255)).fill(255);
  values.push(length % 255);
  return values;
}

/** Frame lengths in 1/400 s by configuration: SILK 10–60 ms, hybrid 10–20 ms, CELT 2.5–20 ms. */
const FRAME_UNITS = [
  ...[0, 1, 2].flatMap(() => [4, 8, 16, 24]),
  ...[0, 1].flatMap(() => [4, 8]),
  ...[0, 1, 2, 3].flatMap(() => [1, 2, 4, 8]),
];

/**
 * Samples per channel at 48 kHz that an Opus packet decodes to, read from its own table of
 * contents: encoders do not all report a chunk's duration as that of its packet (WebKit states
 * the duration of the whole input it encoded).
 */
export function opusPacketSamples(packet: Uint8Array): number {
  if (packet.length === 0) return 0;
  const toc = packet[0]!;
  const code = toc & 0x03;
  const frames = code === 0 ? 1 : code === 3 ? (packet[1] ?? 0) & 0x3f : 2;
  return FRAME_UNITS[toc >> 3]! * 120 * frames;
}

export interface OggOpusOptions {
  channels: number;
  /** The rate of the audio before encoding; informative only. */
  inputSampleRate: number;
  /** Samples at 48 kHz that the decoder drops from the start (the encoder's delay). */
  preSkip: number;
  /** The stream's serial number, a 32-bit value. */
  serial: number;
  vendor?: string;
}

function opusHead(options: OggOpusOptions): Uint8Array {
  const head = new Uint8Array(19);
  const view = new DataView(head.buffer);
  head.set(new TextEncoder().encode("OpusHead"));
  head[8] = 1;
  head[9] = options.channels;
  view.setUint16(10, options.preSkip, true);
  view.setUint32(12, options.inputSampleRate, true);
  view.setInt16(16, 0, true);
  // Mapping family 0: mono or stereo, no channel table.
  head[18] = 0;
  return head;
}

function opusTags(vendor: string): Uint8Array {
  const vendorBytes = new TextEncoder().encode(vendor);
  const tags = new Uint8Array(8 + 4 + vendorBytes.length + 4);
  const view = new DataView(tags.buffer);
  tags.set(new TextEncoder().encode("OpusTags"));
  view.setUint32(8, vendorBytes.length, true);
  tags.set(vendorBytes, 12);
  view.setUint32(12 + vendorBytes.length, 0, true);
  return tags;
}

export class OggOpusWriter {
  private readonly options: OggOpusOptions;
  private readonly pages: Uint8Array[] = [];
  private sequence = 0;
  private samples = 0;
  private lastGranule = 0n;
  // The page being filled.
  private lacing: number[] = [];
  private chunks: Uint8Array[] = [];
  private granule = NO_GRANULE;
  private pageSamples = 0;
  private continued = false;
  private finished = false;

  constructor(options: OggOpusOptions) {
    if (options.channels !== 1 && options.channels !== 2) throw new RangeError("Only mono and stereo are written");
    this.options = options;
    this.writePage([opusHead(options)], lacingOf(19), FLAG_FIRST, 0n);
    const tags = opusTags(options.vendor ?? "Quibra");
    this.writePage([tags], lacingOf(tags.length), 0, 0n);
  }

  /** Adds one Opus packet that decodes to `samples` samples per channel at 48 kHz. */
  addPacket(packet: Uint8Array, samples: number): void {
    if (this.finished) throw new Error("The stream is already finished");
    const values = lacingOf(packet.length);
    // A full page waits for the next packet, so that the last page always holds audio whose
    // end can be trimmed.
    const full = this.pageSamples >= PAGE_SAMPLES || this.lacing.length + values.length > MAX_SEGMENTS;
    if (this.lacing.length > 0 && full) this.flush(0);
    let offset = 0;
    for (const value of values) {
      if (this.lacing.length === MAX_SEGMENTS) {
        this.flush(0);
        this.continued = true;
      }
      this.lacing.push(value);
      this.chunks.push(packet.subarray(offset, offset + value));
      offset += value;
    }
    this.samples += samples;
    this.pageSamples += samples;
    // Decoded samples so far; the pre-skip is among them, as the encoder's delay.
    this.granule = BigInt(this.samples);
  }

  /**
   * Closes the stream and returns the file. With `inputSamples`, the count of real samples at
   * 48 kHz, the last page's granule position (pre-skip plus that count) trims the padding of the
   * final packet.
   */
  finish(inputSamples?: number): Uint8Array<ArrayBuffer> {
    if (!this.finished) {
      this.finished = true;
      // Without any packet the stream closes with an empty last page.
      if (this.lacing.length === 0) this.granule = this.lastGranule;
      if (inputSamples !== undefined && this.options.preSkip + inputSamples < this.samples) {
        const trimmed = BigInt(this.options.preSkip + Math.max(0, inputSamples));
        this.granule = trimmed > this.lastGranule ? trimmed : this.lastGranule;
      }
      this.flush(FLAG_LAST);
    }
    return concat(this.pages);
  }

  private flush(flags: number): void {
    const continued = this.continued ? FLAG_CONTINUED : 0;
    this.writePage(this.chunks, this.lacing, flags | continued, this.granule);
    if (this.granule !== NO_GRANULE) this.lastGranule = this.granule;
    this.lacing = [];
    this.chunks = [];
    this.granule = NO_GRANULE;
    this.pageSamples = 0;
    this.continued = false;
  }

  private writePage(chunks: readonly Uint8Array[], lacing: readonly number[], flags: number, granule: bigint): void {
    const bodyLength = lacing.reduce((sum, value) => sum + value, 0);
    const page = new Uint8Array(27 + lacing.length + bodyLength);
    const view = new DataView(page.buffer);
    page.set([0x4f, 0x67, 0x67, 0x53]); // "OggS"
    page[4] = 0;
    page[5] = flags;
    view.setBigInt64(6, granule, true);
    view.setUint32(14, this.options.serial >>> 0, true);
    view.setUint32(18, this.sequence++, true);
    page[26] = lacing.length;
    page.set(lacing, 27);
    let offset = 27 + lacing.length;
    for (const chunk of chunks) {
      page.set(chunk, offset);
      offset += chunk.length;
    }
    view.setUint32(22, oggCrc(page), true);
    this.pages.push(page);
  }
}

function concat(parts: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  const result = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    result.set(part, offset);
    offset += part.length;
  }
  return result;
}
