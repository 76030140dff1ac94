/*
 * Decodes a recording held in memory to 16 kHz mono 16-bit samples with FFmpeg. The bytes reach
 * the demuxer through two callbacks over a shared read position, the packets of the best audio
 * stream go to the decoder, and decoded frames pass through a resampler into one growing vector.
 * At the end of the stream the decoder is flushed first and the resampler second. Failures come
 * back as a DecodeError that keeps "too long" apart from "undecodable".
 */
#include "ai/decode.hpp"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace quibra::ai {
namespace {

// A view, not a copy: the caller's bytes must stay alive for as long as the format context may
// still read from them.
struct Reader {
  std::string_view data;
  // Stays between 0 and data.size(); both callbacks keep to that, so the subtraction in
  // read_packet cannot wrap around.
  std::size_t pos = 0;
};

int read_packet(void* opaque, std::uint8_t* buf, int size) {
  auto* r = static_cast<Reader*>(opaque);
  std::size_t left = r->data.size() - r->pos;
  // FFmpeg expects the end of the input as AVERROR_EOF, not as a read of zero bytes.
  if (left == 0) return AVERROR_EOF;
  std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
  std::memcpy(buf, r->data.data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Needed by containers that are not read front to back: an MP4 may keep its index after the audio.
std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
  auto* r = static_cast<Reader*>(opaque);
  // A question about the size, which must leave the position where it is.
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(r->data.size());
  std::int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<std::int64_t>(r->pos);
      break;
    case SEEK_END:
      base = static_cast<std::int64_t>(r->data.size());
      break;
    default:
      return -1;
  }
  std::int64_t to = base + offset;
  // Landing exactly on the end is allowed; the next read then answers end of file.
  if (to < 0 || to > static_cast<std::int64_t>(r->data.size())) return -1;
  r->pos = static_cast<std::size_t>(to);
  return to;
}

struct AvioDeleter {
  void operator()(AVIOContext* c) const {
    if (!c) return;
    // Freeing the context does not free its buffer, and FFmpeg may have swapped the buffer for
    // another, so the pointer is taken from the context and not from the first allocation.
    av_freep(&c->buffer);
    avio_context_free(&c);
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrDeleter {
  void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

Failure<DecodeError> undecodable(std::string message = "The audio could not be decoded") {
  return fail(DecodeError{DecodeError::Kind::undecodable, std::move(message)});
}

Failure<DecodeError> longer_than(double max_seconds) {
  return fail(DecodeError{DecodeError::Kind::too_long,
                          "The recording is longer than " +
                              std::to_string(static_cast<int>(max_seconds)) + " seconds"});
}

}  // namespace

Result<std::vector<std::int16_t>, DecodeError> decode_to_pcm16k(std::string_view bytes,
                                                                double max_seconds) {
  Reader reader{bytes};
  constexpr int kBufferSize = 32 * 1024;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
  if (!buffer) return undecodable("out of memory");
  std::unique_ptr<AVIOContext, AvioDeleter> io(
      avio_alloc_context(buffer, kBufferSize, 0, &reader, read_packet, nullptr, seek));
  if (!io) {
    // No context took the buffer over, so it is still ours to free.
    av_free(buffer);
    return undecodable("out of memory");
  }

  AVFormatContext* raw_format = avformat_alloc_context();
  if (!raw_format) return undecodable("out of memory");
  raw_format->pb = io.get();
  // Keeps avformat_close_input from closing our own I/O context. That context was declared
  // earlier, so it is destroyed after the format that reads through it.
  raw_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&raw_format, nullptr, nullptr, nullptr) < 0) return undecodable();
  std::unique_ptr<AVFormatContext, FormatDeleter> format(raw_format);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return undecodable();

  const AVCodec* codec = nullptr;
  int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return undecodable("The recording holds no audio");
  std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return undecodable("out of memory");
  if (avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0)
    return undecodable();
  decoder->thread_count = 1;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return undecodable();

  std::unique_ptr<SwrContext, SwrDeleter> resampler;
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!frame || !packet) return undecodable("out of memory");

  std::vector<std::int16_t> pcm;
  // The limit in output samples: 60 seconds are 960000.
  const auto max_samples = static_cast<std::size_t>(max_seconds * kSampleRate);
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  bool too_long = false;
  int decoded_frames = 0;

  auto convert = [&](const AVFrame* f) -> bool {
    // Built when the first frame arrives, from the rate, format and channels that frame really
    // has; a frame that names no channels is taken as mono.
    if (!resampler) {
      SwrContext* s = nullptr;
      AVChannelLayout in_layout;
      if (f->ch_layout.nb_channels > 0) {
        av_channel_layout_copy(&in_layout, &f->ch_layout);
      } else {
        av_channel_layout_default(&in_layout, 1);
      }
      int rc =
          swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &in_layout,
                              static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in_layout);
      if (rc < 0 || !s || swr_init(s) < 0) {
        swr_free(&s);
        return false;
      }
      resampler.reset(s);
    }
    // An upper bound that counts what the resampler still holds back. The vector grows by that
    // much and is cut to the samples really written. With a null frame the same path empties the
    // resampler.
    int room = swr_get_out_samples(resampler.get(), f ? f->nb_samples : 0);
    if (room <= 0) return true;
    std::size_t at = pcm.size();
    pcm.resize(at + static_cast<std::size_t>(room));
    std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(pcm.data() + at)};
    int got = swr_convert(resampler.get(), out, room,
                          f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr,
                          f ? f->nb_samples : 0);
    if (got < 0) return false;
    pcm.resize(at + static_cast<std::size_t>(got));
    // Not a failure of the conversion: the flag ends the loops, and the caller answers with the
    // right kind of error.
    if (pcm.size() > max_samples) too_long = true;
    return true;
  };

  // Takes out the frames the decoder has ready. EAGAIN means it wants another packet and EOF that
  // it is flushed; both are normal ends.
  auto drain = [&]() -> bool {
    while (true) {
      int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      ++decoded_frames;
      bool ok = convert(frame.get());
      av_frame_unref(frame.get());
      if (!ok) return false;
      if (too_long) return true;
    }
  };

  while (!too_long) {
    int rc = av_read_frame(format.get(), packet.get());
    if (rc < 0) break;  // end of the file, or a damaged tail: keep what decoded
    if (packet->stream_index == stream) {
      int sent = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      // A damaged packet is skipped; whether anything decoded at all is judged at the end.
      if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
      if (!drain()) return undecodable();
    } else {
      av_packet_unref(packet.get());
    }
  }
  if (too_long) return longer_than(max_seconds);
  // A null packet makes the decoder give up the frames it was holding. The resampler's tail can be
  // fetched only after those frames went through it.
  avcodec_send_packet(decoder.get(), nullptr);
  if (!drain()) return undecodable();
  if (resampler && !convert(nullptr)) return undecodable();
  if (decoded_frames == 0) return undecodable();
  // Asked again because the flushed frames and the tail may be what crosses the limit.
  if (too_long) return longer_than(max_seconds);
  return pcm;
}

}  // namespace quibra::ai
