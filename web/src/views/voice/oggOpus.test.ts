import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { lacingOf, oggCrc, OggOpusWriter, opusPacketSamples, type OggOpusOptions } from "./oggOpus";

interface Page {
  flags: number;
  granule: bigint;
  serial: number;
  sequence: number;
  lacing: number[];
  body: Uint8Array;
}

/** Reads pages back, checking the capture pattern, version and checksum of each. */
function readPages(file: Uint8Array): Page[] {
  const pages: Page[] = [];
  let offset = 0;
  while (offset < file.length) {
    const view = new DataView(file.buffer, file.byteOffset + offset);
    expect(new TextDecoder().decode(file.subarray(offset, offset + 4))).toBe("OggS");
    expect(file[offset + 4]).toBe(0);
    const count = file[offset + 26]!;
    const lacing = [...file.subarray(offset + 27, offset + 27 + count)];
    const length = 27 + count + lacing.reduce((sum, value) => sum + value, 0);
    const page = file.slice(offset, offset + length);
    const stored = view.getUint32(22, true);
    page.fill(0, 22, 26);
    expect(oggCrc(page)).toBe(stored);
    pages.push({
      flags: file[offset + 5]!,
      granule: view.getBigInt64(6, true),
      serial: view.getUint32(14, true),
      sequence: view.getUint32(18, true),
      lacing,
      body: file.subarray(offset + 27 + count, offset + length),
    });
    offset += length;
  }
  return pages;
}

/** Joins the segments of the audio pages back into packets. */
function packetsOf(pages: readonly Page[]): Uint8Array[] {
  const packets: Uint8Array[] = [];
  let pending: number[] = [];
  for (const page of pages.slice(2)) {
    let offset = 0;
    for (const value of page.lacing) {
      pending.push(...page.body.subarray(offset, offset + value));
      offset += value;
      if (value < 255) {
        packets.push(Uint8Array.from(pending));
        pending = [];
      }
    }
  }
  expect(pending).toEqual([]);
  return packets;
}

const OPTIONS: OggOpusOptions = { channels: 1, inputSampleRate: 44_100, preSkip: 312, serial: 0x8765_4321 };

function packet(length: number, seed: number): Uint8Array {
  return Uint8Array.from({ length }, (_, index) => (index * 31 + seed) & 0xff);
}

describe("the Ogg checksum and lacing", () => {
  it.each([
    ["the check string", new TextEncoder().encode("123456789"), 0x89a1897f],
    ["nothing", new Uint8Array(0), 0],
    ["one zero byte", new Uint8Array(1), 0],
    ["one 0x01 byte: the polynomial itself", Uint8Array.of(1), 0x04c11db7],
  ])("checksum of %s", (_, bytes, crc) => {
    expect(oggCrc(bytes)).toBe(crc);
  });

  it.each([
    [0, [0]],
    [1, [1]],
    [254, [254]],
    [255, [255, 0]],
    [510, [255, 255, 0]],
    [600, [255, 255, 90]],
  ])("lacing of a %i-byte packet", (length, values) => {
    expect(lacingOf(length)).toEqual(values);
  });
});

describe("the samples an Opus packet decodes to, from its table of contents", () => {
  it.each([
    ["SILK 10 ms, one frame", [0 << 3], 480],
    ["SILK 60 ms, two equal frames", [(3 << 3) | 1], 5760],
    ["hybrid 20 ms, two frames of different sizes", [(13 << 3) | 2], 1920],
    ["CELT 2.5 ms, four frames counted in the second byte", [(16 << 3) | 3, 0x84], 480],
    ["CELT 20 ms, one frame", [(31 << 3) | 0], 960],
    ["an empty packet", [], 0],
  ])("%s", (_, bytes, samples) => {
    expect(opusPacketSamples(Uint8Array.from(bytes))).toBe(samples);
  });
});

describe("the Ogg Opus writer", () => {
  it("starts with an OpusHead page and an OpusTags page", () => {
    const writer = new OggOpusWriter({ ...OPTIONS, vendor: "Test" });
    writer.addPacket(packet(40, 1), 960);
    const pages = readPages(writer.finish());
    const [head, tags] = pages;
    expect([head!.flags, head!.granule, head!.sequence, head!.lacing]).toEqual([0x02, 0n, 0, [19]]);
    const headView = new DataView(head!.body.buffer, head!.body.byteOffset);
    expect(new TextDecoder().decode(head!.body.subarray(0, 8))).toBe("OpusHead");
    expect([head!.body[8], head!.body[9], headView.getUint16(10, true), headView.getUint32(12, true)]).toEqual([
      1, 1, 312, 44_100,
    ]);
    expect([headView.getInt16(16, true), head!.body[18]]).toEqual([0, 0]);
    expect([tags!.flags, tags!.granule, tags!.sequence]).toEqual([0, 0n, 1]);
    expect([...tags!.body]).toEqual([
      ...new TextEncoder().encode("OpusTags"),
      4,
      0,
      0,
      0,
      ...new TextEncoder().encode("Test"),
      0,
      0,
      0,
      0,
    ]);
    expect(pages.map((page) => page.serial)).toEqual(pages.map(() => 0x8765_4321));
    expect(pages.map((page) => page.sequence)).toEqual(pages.map((_, index) => index));
  });

  it("counts decoded samples in granule positions, a page a second, and trims the end by the pre-skip", () => {
    const writer = new OggOpusWriter(OPTIONS);
    const sent = Array.from({ length: 120 }, (_, index) => packet(60 + (index % 7), index));
    for (const data of sent) writer.addPacket(data, 960);
    // 2.4 s of 20 ms packets for 2.375 s of input and the encoder's delay: the rest is padding.
    const pages = readPages(writer.finish(114_000));
    expect(pages.slice(2).map((page) => [page.flags, page.granule])).toEqual([
      [0, 48_000n],
      [0, 96_000n],
      [0x04, 312n + 114_000n],
    ]);
    expect(packetsOf(pages)).toEqual(sent);
  });

  it("keeps the last granule at the packets' end when no input count is given", () => {
    const writer = new OggOpusWriter(OPTIONS);
    for (let index = 0; index < 3; index++) writer.addPacket(packet(10, index), 960);
    expect(readPages(writer.finish()).at(-1)!.granule).toBe(2880n);
  });

  it("never trims below the previous page", () => {
    const writer = new OggOpusWriter(OPTIONS);
    for (let index = 0; index < 51; index++) writer.addPacket(packet(10, index), 960);
    const pages = readPages(writer.finish(1000));
    expect(pages.slice(2).map((page) => page.granule)).toEqual([48_000n, 48_000n]);
  });

  it("closes a page before its segment table overflows", () => {
    const writer = new OggOpusWriter(OPTIONS);
    // Three segments a packet: 85 packets fill 255 segments.
    const sent = Array.from({ length: 90 }, (_, index) => packet(600, index));
    for (const data of sent) writer.addPacket(data, 120);
    const pages = readPages(writer.finish());
    expect(pages.slice(2).map((page) => [page.lacing.length, page.granule])).toEqual([
      [255, 85n * 120n],
      [15, 90n * 120n],
    ]);
    expect(packetsOf(pages)).toEqual(sent);
  });

  it("carries a packet too large for one page over to the next, marked as continued", () => {
    const writer = new OggOpusWriter(OPTIONS);
    const small = packet(100, 1);
    const large = packet(70_000, 2);
    writer.addPacket(small, 960);
    writer.addPacket(large, 960);
    const pages = readPages(writer.finish());
    expect(pages.slice(2).map((page) => [page.flags, page.granule])).toEqual([
      [0, 960n],
      [0, -1n],
      [0x01 | 0x04, 1920n],
    ]);
    expect(packetsOf(pages)).toEqual([small, large]);
  });

  it("ends a stream without audio with an empty last page", () => {
    const pages = readPages(new OggOpusWriter(OPTIONS).finish());
    expect(pages.map((page) => [page.flags, page.lacing.length])).toEqual([
      [0x02, 1],
      [0, 1],
      [0x04, 0],
    ]);
  });

  it("refuses packets once finished and returns the same file again", () => {
    const writer = new OggOpusWriter(OPTIONS);
    writer.addPacket(packet(10, 1), 960);
    const file = writer.finish();
    expect(writer.finish()).toEqual(file);
    expect(() => writer.addPacket(packet(10, 2), 960)).toThrow();
  });

  it.each([0, 3])("refuses %i channels", (channels) => {
    expect(() => new OggOpusWriter({ ...OPTIONS, channels })).toThrow(RangeError);
  });
});

describe("a file the writer made, read by the reference Opus tools", () => {
  it.each(["2.5", "20", "60"])(
    "plays for exactly the samples given, with an encoder's real %s ms packets",
    (frameSize) => {
      const dir = mkdtempSync(join(tmpdir(), "ogg-opus-"));
      try {
        // 3 s of tone, encoded by opusenc; its packets are then written again by our writer.
        const tone = join(dir, "tone.wav");
        execFileSync("sox", [
          "-n",
          "-r",
          "48000",
          "-c",
          "1",
          "-b",
          "16",
          tone,
          "synth",
          "3.0",
          "sine",
          "440",
          "vol",
          "0.3",
        ]);
        execFileSync("opusenc", ["--quiet", "--framesize", frameSize, tone, join(dir, "source.opus")]);
        const source = readPages(new Uint8Array(readFileSync(join(dir, "source.opus"))));
        const preSkip = new DataView(source[0]!.body.buffer, source[0]!.body.byteOffset).getUint16(10, true);

        const writer = new OggOpusWriter({ channels: 1, inputSampleRate: 48_000, preSkip, serial: 7 });
        for (const data of packetsOf(source)) writer.addPacket(data, opusPacketSamples(data));
        const written = join(dir, "written.opus");
        writeFileSync(written, writer.finish(144_000));

        const info = execFileSync("opusinfo", [written], { encoding: "utf8" });
        expect(info).not.toMatch(/WARNING|ERROR/i);
        expect(info).toContain("Playback length: 0m:03.000s");
        execFileSync("opusdec", ["--quiet", written, join(dir, "decoded.wav")]);
        expect(execFileSync("soxi", ["-s", join(dir, "decoded.wav")], { encoding: "utf8" }).trim()).toBe("144000");
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  );
});
