/*
 * Turns a request into one byte string, reads it back however the stream splits it, and frames the
 * answer in a similar way. A request is the magic, a flag word, a URL count, then a length and the
 * bytes for each URL; numbers take four bytes, highest first. The reader buffers what it is fed
 * and resumes from a saved offset until it is done or refuses, and both states are final.
 */
#include "handoff/handoff.hpp"

namespace quibra::host::handoff {
namespace {

constexpr std::uint32_t kRecordFlag = 1;

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t get_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  // Without the cast, a byte of 0x80 or more could be sign-extended and set all the higher bits.
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

Result<std::string> encode_request(const Request& request) {
  const auto& urls = request.urls;
  if (urls.size() > kMaxUrls)
    return fail("too many URLs (" + std::to_string(urls.size()) + "; at most " +
                std::to_string(kMaxUrls) + ")");
  std::string out(kMagic);
  put_u32(out, request.record ? kRecordFlag : 0);
  put_u32(out, static_cast<std::uint32_t>(urls.size()));
  for (const auto& url : urls) {
    // Counts the whole frame, header included, so what passes here also fits the reader's limit.
    if (out.size() + 4 + url.size() > kMaxRequestBytes)
      return fail("the URLs are too long (at most " + std::to_string(kMaxRequestBytes) +
                  " bytes in all)");
    put_u32(out, static_cast<std::uint32_t>(url.size()));
    out += url;
  }
  return out;
}

RequestReader::State RequestReader::refuse(std::string why) {
  refusal_ = std::move(why);
  buffer_.clear();
  return state_ = State::refused;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
  if (state_ != State::more) return state_;
  if (buffer_.size() + bytes.size() > kMaxRequestBytes)
    return refuse("request too long (at most " + std::to_string(kMaxRequestBytes) + " bytes)");
  buffer_.append(bytes);
  if (!header_read_) {
    const std::size_t header = kMagic.size() + 8;
    const std::size_t have = std::min(buffer_.size(), kMagic.size());
    // Compares only what has arrived: a wrong first byte is refused at once, while a partial magic
    // waits for more.
    if (std::string_view(buffer_).substr(0, have) != kMagic.substr(0, have))
      return refuse("not a request");
    if (buffer_.size() < header) return state_;
    const std::uint32_t flags = get_u32(std::string_view(buffer_).substr(kMagic.size()));
    if ((flags & ~kRecordFlag) != 0) return refuse("unknown flags");
    request_.record = (flags & kRecordFlag) != 0;
    expected_ = get_u32(std::string_view(buffer_).substr(kMagic.size() + 4));
    if (expected_ > kMaxUrls) return refuse("too many URLs");
    header_read_ = true;
    offset_ = header;
  }
  auto& urls = request_.urls;
  while (urls.size() < expected_) {
    // offset_ stays at this URL's length until all its bytes are in, so a later feed reads the
    // length again. It never passes the buffer's end, so the subtraction cannot wrap.
    if (buffer_.size() - offset_ < 4) return state_;
    const std::uint32_t length = get_u32(std::string_view(buffer_).substr(offset_));
    if (length > kMaxRequestBytes) return refuse("URL too long");
    if (buffer_.size() - offset_ - 4 < length) return state_;
    urls.push_back(buffer_.substr(offset_ + 4, length));
    offset_ += 4 + length;
  }
  if (offset_ != buffer_.size()) return refuse("unexpected bytes after the request");
  buffer_.clear();
  return state_ = State::done;
}

std::string encode_answer(const Status& status) {
  const std::string text = status ? std::string() : status.error().message;
  std::string out(1, status ? '\0' : '\1');
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  return out + text;
}

std::optional<Status> decode_answer(std::string_view bytes) {
  // A status byte and a four-byte length come first: the refusal "no" takes 7 bytes, and 6 of them
  // still count as incomplete.
  if (bytes.size() < 5) return std::nullopt;
  const std::uint32_t length = get_u32(bytes.substr(1));
  if (bytes.size() - 5 < length) return std::nullopt;
  if (bytes[0] == '\0') return Status(ok());
  return Status(fail(std::string(bytes.substr(5, length))));
}

}  // namespace quibra::host::handoff
