/*
 * Turns a model setting into a folder of Whisper files, either checked on disk or fetched into a
 * cache of blobs, refs and snapshots. For a repository name, fetch_repo asks for the headers of
 * the files first, then fetches missing blobs, links them into the commit's snapshot and writes
 * refs/main last. fetch_blob collects bytes in an .incomplete file and renames it once its checks
 * pass, so a cut transfer can resume. Offline, or when the hub cannot be reached, the snapshot
 * named by refs/main serves instead. Failures carry a FetchProblem that tells callers what kind
 * they are.
 */
#include "models/hub.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>

#include "http/http.hpp"

namespace quibra::models {
namespace fs = std::filesystem;
namespace {

FetchError error(FetchProblem problem, std::string message) {
  return FetchError{problem, std::move(message)};
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Case does not matter, so TRUE and On count; an unset variable or any other text is false.
bool truthy(const char* value) {
  if (!value) return false;
  std::string v = lower(value);
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// Makes an unset variable and an empty one look the same to the callers.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An ETag as the hub sends it: quoted, sometimes weak.
std::string bare_etag(std::string tag) {
  // The weak mark goes first, since the quotes are at both ends only without it: W/"abc" becomes
  // "abc" and then abc.
  if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
  if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"')
    tag = tag.substr(1, tag.size() - 2);
  return tag;
}

// Decides whether fetch_blob can use an etag as a checksum; a 40-digit etag fails the length test
// and is not compared with the content.
bool is_sha256(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c); });
}

// Names used as file names must not climb out of the cache.
bool is_safe_component(const std::string& text) {
  // The 200-byte limit leaves room for suffixes such as .incomplete within the usual 255-byte
  // limit on file names.
  return !text.empty() && text.size() <= 200 && text != "." && text != ".." &&
         text.find_first_of("/\\") == std::string::npos;
}

// What the hub says about one file; fetch_repo plans with it and fetch_blob checks the download
// against it.
struct Head {
  long status = 0;
  std::string commit;
  std::string etag;  // the blob's name: sha256 for large files
  // -1 when no usable size was announced.
  std::int64_t size = -1;
  std::string error_code;  // the hub's x-error-code
};

// The headers of the latest response as keep_header collects them; a number of -1 means absent or
// unreadable.
struct Answer {
  std::string commit, etag, linked_etag, error_code;
  std::int64_t length = -1, linked_size = -1;
  std::int64_t range_start = -1;  // of a Content-Range
};

// curl calls this for each header line, without a terminating zero. It must return the full byte
// count, as any other value makes curl abort the transfer.
std::size_t keep_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  std::string line(data, size * count);
  // A new status line (a redirect followed) starts a new answer.
  if (line.rfind("HTTP/", 0) == 0) {
    *answer = Answer{};
    return size * count;
  }
  auto colon = line.find(':');
  // The blank line that ends the headers has no colon and is passed over.
  if (colon == std::string::npos) return size * count;
  std::string name = lower(line.substr(0, colon));
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  // This also drops the line ending. For a value of blanks alone nothing is found, npos + 1 wraps
  // to 0, and the whole value is erased.
  value.erase(value.find_last_not_of(" \t\r\n") + 1);
  // Eighteen digits always fit in 64 bits, so stoll cannot throw; anything longer or not purely
  // digits becomes -1.
  auto number = [](const std::string& v) -> std::int64_t {
    if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    return std::stoll(v);
  };
  // Of a Content-Range such as "bytes 500-999/1000" the 500 is kept, which write_body compares
  // with the place where the file stopped.
  if (name == "x-repo-commit")
    answer->commit = value;
  else if (name == "etag")
    answer->etag = bare_etag(value);
  else if (name == "x-linked-etag")
    answer->linked_etag = bare_etag(value);
  else if (name == "content-length")
    answer->length = number(value);
  else if (name == "x-linked-size")
    answer->linked_size = number(value);
  else if (name == "x-error-code")
    answer->error_code = value;
  else if (name == "content-range" && value.rfind("bytes ", 0) == 0)
    answer->range_start = number(value.substr(6, value.find('-') - 6));
  return size * count;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. The flag is atomic, so another
// thread may set it during a transfer.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

// Reports the bytes as consumed; without a write callback curl would send them to stdout.
std::size_t drop_body(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// Owns the handle and its header list. curl keeps a pointer to the list and does not copy it, so
// the list has to live until the transfer is over.
struct Curl {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Curl() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
  }
};

// Sets what head and fetch_blob have in common; the caller adds its own callbacks and limits.
void common_options(Curl& curl, const std::string& url, const HubSettings& hub) {
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl.handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_CONNECTTIMEOUT, hub.connect_timeout_seconds);
  // A transfer below 1024 bytes a second for stall_seconds is given up. This sets no limit on the
  // total time, so a large file may take as long as it keeps moving.
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_LIMIT, 1024L);
  curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_TIME, hub.stall_seconds);
  curl_easy_setopt(curl.handle, CURLOPT_USERAGENT, "quibra-backend");
  curl_easy_setopt(curl.handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect cannot lead to another scheme, such as file.
  curl_easy_setopt(curl.handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // curl sends an Authorization header of our own only to the host it was set for, not
  // to the storage a large file redirects to.
  if (!hub.token.empty())
    curl.headers = curl_slist_append(curl.headers, ("Authorization: Bearer " + hub.token).c_str());
  curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.headers);
  if (hub.cancel) {
    // curl calls the progress callback only while NOPROGRESS is off.
    curl_easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(curl.handle, CURLOPT_XFERINFODATA, hub.cancel);
  }
}

// Tells a hub that could not be reached, or a broken connection, from other curl errors. head
// reports these codes as no_network, which lets fetch_repo fall back to the cached snapshot.
bool is_network_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return true;
    default:
      return false;
  }
}

std::string no_network(const std::string& repo, const HubSettings& hub, const char* detail) {
  return "cannot reach " + hub.endpoint + " to fetch " + repo + " (" + detail +
         "); check the connection, or fetch the model once while online and run with "
         "HF_HUB_OFFLINE=1";
}

// The file's commit, blob name and size, without its body. Redirects are not followed, so
// that the hub's own headers are read rather than the storage's it redirects to.
Result<Head, FetchError> head(const std::string& repo, const std::string& file,
                              const HubSettings& hub) {
  Curl curl;
  if (!curl.handle) return fail(error(FetchProblem::server_error, "curl could not start"));
  Answer answer;
  common_options(curl, hub.endpoint + "/" + repo + "/resolve/main/" + file, hub);
  // Makes this a HEAD request.
  curl_easy_setopt(curl.handle, CURLOPT_NOBODY, 1L);
  // Unlike a download, this request has a limit on its whole duration.
  curl_easy_setopt(curl.handle, CURLOPT_TIMEOUT, hub.connect_timeout_seconds + hub.stall_seconds);
  curl_easy_setopt(curl.handle, CURLOPT_HEADERFUNCTION, keep_header);
  curl_easy_setopt(curl.handle, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, drop_body);
  CURLcode code = curl_easy_perform(curl.handle);
  // An HTTP error status still counts as CURLE_OK here, so fetch_repo judges the status itself.
  if (code != CURLE_OK) {
    if (is_network_failure(code))
      return fail(error(FetchProblem::no_network, no_network(repo, hub, curl_easy_strerror(code))));
    return fail(error(FetchProblem::server_error, "asking " + hub.endpoint + " for " + repo + "/" +
                                                      file +
                                                      " failed: " + curl_easy_strerror(code)));
  }
  Head h;
  curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &h.status);
  h.commit = answer.commit;
  // For a file kept in separate storage the linked values describe the file, while the plain ones
  // may describe the redirect answer.
  h.etag = answer.linked_etag.empty() ? answer.etag : answer.linked_etag;
  h.size = answer.linked_size >= 0 ? answer.linked_size : answer.length;
  h.error_code = answer.error_code;
  return h;
}

// Carries state between fetch_blob and write_body for one transfer. start + written is the file's
// length so far, and the flags say why write_body stopped.
struct Sink {
  CURL* handle = nullptr;
  const Answer* answer = nullptr;
  bool misplaced = false;  // a range other than the one asked for
  std::FILE* out = nullptr;
  std::uint64_t start = 0;  // bytes already in the file when the answer began
  // Keeps the cause of a failed local write, since curl itself would report just a general write
  // error.
  int write_errno = 0;
  std::uint64_t written = 0;
  // Counts the bytes of this answer alone; 0 means that no limit is known.
  std::uint64_t limit = 0;  // more than the expected size is not the file
  bool over = false;
  std::function<void(std::uint64_t)> progress;
};

// Appends one chunk of the body. Returning fewer bytes than were offered makes curl stop, and
// fetch_blob then reads misplaced, write_errno or over to learn the reason.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // The place of the answer is checked once, before its first byte is written, and only when a
  // part was kept.
  if (sink->written == 0 && sink->start > 0) {
    // An answer that does not say it continues where the file stopped is the whole file
    // (a server that ignores Range): it replaces what was kept.
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    std::int64_t from = sink->answer->range_start;
    // Asked to continue at 500, an answer that starts at 400 would repeat bytes in the middle of
    // the file, so nothing of it is written.
    if (status == 206 && from >= 0 && static_cast<std::uint64_t>(from) != sink->start) {
      sink->misplaced = true;
      return 0;
    }
    if (status != 206 || from < 0) {
      std::fflush(sink->out);
      if (::ftruncate(::fileno(sink->out), 0) != 0 || std::fseek(sink->out, 0, SEEK_SET) != 0) {
        sink->write_errno = errno ? errno : EIO;
        return 0;
      }
      // The limit covered only the missing rest. With 400 of 1000 bytes kept it was 600, and the
      // whole file needs 600 + 400.
      if (sink->limit) sink->limit += sink->start;
      sink->start = 0;
    }
  }
  // Checked before writing, so the file does not grow past its announced size.
  if (sink->limit && sink->written + n > sink->limit) {
    sink->over = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, sink->out) != n) {
    sink->write_errno = errno ? errno : EIO;
    return 0;
  }
  sink->written += n;
  // Reports the length of the file including the part kept from earlier, not just this transfer.
  if (sink->progress) sink->progress(sink->start + sink->written);
  return n;
}

// Hashes the file in 1 MiB pieces, so large weights are not held in memory, and returns lowercase
// hex.
Result<std::string, std::string> sha256_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read " + file.string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and ends the loop, but its bytes are counted by gcount
    // and still have to be hashed.
    if (in.gcount() > 0)
      EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  std::string hex;
  // Two hex digits and the terminating zero.
  char byte[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// A missing file counts as 0 bytes, which for a partial download means starting from the
// beginning.
std::uint64_t file_size_or_zero(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

std::string disk_full(const fs::path& where, std::uint64_t needed) {
  return "not enough disk space in " + where.string() + " (" + std::to_string(needed / 1000000) +
         " MB more needed); free some space or point HF_HUB_CACHE at a larger disk";
}

// One blob, resumed from its .incomplete file; true when it is whole and checked.
Result<Unit, FetchError> fetch_blob(const std::string& repo, const std::string& file,
                                    const Head& head, const fs::path& blob, const HubSettings& hub,
                                    const std::function<void(std::uint64_t)>& progress) {
  // The name comes from the blob's etag, so a resumed part belongs to the same content even if the
  // repository has moved on.
  const fs::path partial = blob.string() + ".incomplete";
  // 0 stands for an unknown size and turns off the checks of space, length and limit.
  const std::uint64_t expected = head.size >= 0 ? static_cast<std::uint64_t>(head.size) : 0;
  std::string last_cut;
  // A cut transfer is taken up again where it stopped a few times before giving up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Measured again on each attempt, because a cut transfer leaves more bytes behind than it
    // found.
    std::uint64_t have = file_size_or_zero(partial);
    // A part longer than the file cannot be its beginning, so it is dropped.
    if (expected && have > expected) {
      fs::remove(partial);
      have = 0;
    }
    if (expected) {
      struct statvfs disk {};
      // Only the missing bytes need room: with 400 MB of 1000 MB present, 600 MB must be free. If
      // statvfs fails, the fetch goes ahead without this check.
      if (statvfs(blob.parent_path().c_str(), &disk) == 0 &&
          static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < expected - have)
        return fail(error(FetchProblem::disk_full, disk_full(blob.parent_path(), expected - have)));
    }
    // A part that already has its full length, left by a run that stopped before the rename, goes
    // straight to the checksum.
    if (!expected || have < expected) {
      // Append mode keeps the earlier bytes, and its writes land at the end of the file even after
      // write_body has cut it to nothing.
      std::FILE* out = std::fopen(partial.c_str(), have ? "ab" : "wb");
      if (!out)
        return fail(error(errno == ENOSPC ? FetchProblem::disk_full : FetchProblem::server_error,
                          "cannot write " + partial.string() + ": " + std::strerror(errno)));
      Curl curl;
      Answer answer;
      Sink sink;
      sink.handle = curl.handle;
      sink.answer = &answer;
      sink.out = out;
      sink.start = have;
      sink.limit = expected ? expected - have : 0;
      sink.progress = progress;
      common_options(curl, hub.endpoint + "/" + repo + "/resolve/main/" + file, hub);
      // Redirects are followed here, unlike in head, because the body itself may lie in other
      // storage. keep_header starts over at each response, so answer describes the last one.
      curl_easy_setopt(curl.handle, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl.handle, CURLOPT_MAXREDIRS, 5L);
      curl_easy_setopt(curl.handle, CURLOPT_HEADERFUNCTION, keep_header);
      curl_easy_setopt(curl.handle, CURLOPT_HEADERDATA, &answer);
      curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, write_body);
      curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &sink);
      // An open range, such as "500-" after 500 bytes, asks for the rest of the file.
      std::string range = std::to_string(have) + "-";
      if (have) curl_easy_setopt(curl.handle, CURLOPT_RANGE, range.c_str());
      CURLcode code = curl_easy_perform(curl.handle);
      long status = 0;
      curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
      // Closing flushes the stdio buffer, so a full disk may show only here. It also has to come
      // before the file's length is measured again.
      bool closed = std::fclose(out) == 0;
      // Local write errors are looked at before curl's own code, which would hide the cause.
      if (sink.write_errno == ENOSPC || (!closed && errno == ENOSPC))
        return fail(error(FetchProblem::disk_full, disk_full(blob.parent_path(), expected - have)));
      if (sink.write_errno)
        return fail(error(FetchProblem::server_error, "cannot write " + partial.string() + ": " +
                                                          std::strerror(sink.write_errno)));
      // The server has no such range or sent a different one, so the kept part is useless and the
      // next attempt starts from zero.
      if (status == 416 || sink.misplaced) {
        fs::remove(partial);
        continue;
      }
      if (status >= 400)
        return fail(error(
            FetchProblem::server_error,
            hub.endpoint + " answered " + std::to_string(status) + " for " + repo + "/" + file));
      if (sink.over) {
        fs::remove(partial);
        return fail(error(FetchProblem::corrupt, repo + "/" + file + " came back larger than the " +
                                                     std::to_string(expected) +
                                                     " bytes announced; try again later"));
      }
      // The partial file stays, so a later run can resume from it.
      if (code == CURLE_ABORTED_BY_CALLBACK)
        return fail(error(FetchProblem::truncated, repo + "/" + file + ": fetch stopped"));
      if (code != CURLE_OK) {
        last_cut = curl_easy_strerror(code);
        http::log_line("WARN", "models",
                       repo + "/" + file + ": transfer cut at " +
                           std::to_string(file_size_or_zero(partial)) + " bytes (" + last_cut +
                           "), resuming");
        // Without a connection or a host address the remaining attempts are not used up; other
        // cuts go round again and resume.
        if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
          return fail(
              error(FetchProblem::no_network, no_network(repo, hub, curl_easy_strerror(code))));
        continue;
      }
    }
    std::uint64_t got = file_size_or_zero(partial);
    // A transfer can end without a curl error and still be short, so the length on disk decides.
    if (expected && got < expected) {
      last_cut = "ended at " + std::to_string(got) + " of " + std::to_string(expected) + " bytes";
      continue;
    }
    // The whole file is hashed, including parts kept from earlier attempts or runs.
    if (is_sha256(head.etag)) {
      auto digest = sha256_of(partial);
      if (!digest) return fail(error(FetchProblem::server_error, digest.error()));
      if (*digest != lower(head.etag)) {
        // Keeping the damaged file would make the next run find it at full length and fail the
        // same way.
        fs::remove(partial);
        return fail(error(FetchProblem::corrupt,
                          repo + "/" + file + " arrived damaged (its checksum is " + *digest +
                              ", not " + lower(head.etag) + "); it was deleted, try again"));
      }
    }
    std::error_code ec;
    // Both names are in one folder, so the rename is a single step and a blob's final name appears
    // only after the checks.
    fs::rename(partial, blob, ec);
    if (ec)
      return fail(error(FetchProblem::server_error,
                        "cannot move " + partial.string() + " into place: " + ec.message()));
    return Unit{};
  }
  return fail(error(FetchProblem::truncated, repo + "/" + file + " stopped arriving (" + last_cut +
                                                 "); run again to resume where it stopped"));
}

// A link that replaces any earlier one in one step.
Result<Unit, FetchError> place_link(const fs::path& link, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);
  fs::path temporary = link.string() + ".new";
  // Clears a link left by an interrupted run, which would make create_symlink fail. An error from
  // this line or the one that creates the folder is overwritten, and the later calls decide.
  fs::remove(temporary, ec);
  fs::create_symlink(target, temporary, ec);
  // A symlink cannot be created over an existing name, but a rename replaces it in one step.
  if (!ec) fs::rename(temporary, link, ec);
  if (ec)
    return fail(
        error(FetchProblem::server_error, "cannot link " + link.string() + ": " + ec.message()));
  return Unit{};
}

// Writes beside the file and renames over it, so a reader finds the old text or the new one and no
// half-written mixture.
Result<Unit, FetchError> write_atomically(const fs::path& file, const std::string& text) {
  fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return fail(error(FetchProblem::disk_full, "cannot write " + temporary.string()));
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) return fail(error(FetchProblem::server_error, "cannot write " + file.string()));
  return Unit{};
}

// Two processes fetching the same model (the server and `fetch-model`) take turns.
class FolderLock {
 public:
  // flock waits until the other holder lets go. Closing the descriptor releases the lock, and the
  // system does so too when a process dies.
  explicit FolderLock(const fs::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

// openai/whisper-base becomes models--openai--whisper-base. The name must contain a slash, which
// model_folder's pattern ensures.
fs::path repo_folder(const HubSettings& hub, const std::string& repo) {
  auto slash = repo.find('/');
  return hub.cache / ("models--" + repo.substr(0, slash) + "--" + repo.substr(slash + 1));
}

// is_regular_file follows links, so a link whose blob has gone counts as a missing file.
bool snapshot_complete(const fs::path& snapshot) {
  std::error_code ec;
  for (const auto& f : whisper_files())
    if (f.required && !fs::is_regular_file(snapshot / f.name, ec)) return false;
  return true;
}

// Returns the snapshot that refs/main names if its required files are there, otherwise nullopt.
// The commit is read from a file and used in a path, so it is checked first.
std::optional<fs::path> cached_snapshot(const fs::path& folder) {
  std::ifstream in(folder / "refs" / "main");
  std::string commit;
  if (!(in >> commit) || !is_safe_component(commit)) return std::nullopt;
  fs::path snapshot = folder / "snapshots" / commit;
  if (!snapshot_complete(snapshot)) return std::nullopt;
  return snapshot;
}

// Works in two passes over the files: the first asks for headers and settles the commit, the
// second fetches and links. Nothing is created in the cache until the first has succeeded.
Result<fs::path, FetchError> fetch_repo(const std::string& repo, const HubSettings& hub,
                                        const ProgressFn& progress) {
  const fs::path folder = repo_folder(hub, repo);
  // Offline the answer comes from the cache alone and no request is sent.
  if (hub.offline) {
    if (auto snapshot = cached_snapshot(folder)) return *snapshot;
    return fail(error(FetchProblem::offline_not_cached,
                      "HF_HUB_OFFLINE is set and " + repo + " is not in the cache at " +
                          hub.cache.string() + "; fetch it once while online (" +
                          "quibra-backend fetch-model " + repo + ")"));
  }

  // Every file's size first, so that progress has a whole to measure against.
  struct Planned {
    ModelFile file;
    Head head;
  };
  std::vector<Planned> plan;
  std::string commit;
  for (const auto& f : whisper_files()) {
    auto h = head(repo, f.name, hub);
    if (!h) {
      // Without the network, a model fetched earlier is as good.
      if (h.error().problem == FetchProblem::no_network) {
        if (auto snapshot = cached_snapshot(folder)) {
          http::log_line("WARN", "models", h.error().message + "; using the copy fetched earlier");
          return *snapshot;
        }
      }
      return fail(h.error());
    }
    // config.json is asked for first, so a 404 on it is read as a missing repository; a 404 on a
    // later file concerns that file alone.
    if (h->status == 401 || h->status == 403 || (h->status == 404 && f.name == "config.json") ||
        h->error_code == "RepoNotFound" || h->error_code == "GatedRepo")
      return fail(error(FetchProblem::unknown_model,
                        hub.endpoint + " has no model named " + repo + " (answer " +
                            std::to_string(h->status) +
                            "); check the name, or set HF_TOKEN if it is private or gated"));
    // A missing optional file is left out of the plan, so it is neither fetched nor linked.
    if (h->status == 404 && !f.required) continue;
    if (h->status == 404)
      return fail(error(FetchProblem::not_whisper,
                        repo + " is not a Whisper model (it has no " + f.name + ")"));
    // Redirect statuses pass, because head does not follow them and a large file is normally
    // answered with one.
    if (h->status >= 400 || h->status < 200)
      return fail(error(FetchProblem::server_error, hub.endpoint + " answered " +
                                                        std::to_string(h->status) + " for " + repo +
                                                        "/" + f.name + "; try again later"));
    // Both values become names in the cache folder, so an empty one or one with a slash is
    // refused.
    if (!is_safe_component(h->etag) || !is_safe_component(h->commit))
      return fail(
          error(FetchProblem::server_error, hub.endpoint + " answered for " + repo + "/" + f.name +
                                                " without a usable etag and x-repo-commit"));
    // Files of one fetch must come from one commit; a push in between is fetched next time.
    if (commit.empty())
      commit = h->commit;
    else if (h->commit != commit)
      return fail(error(FetchProblem::server_error,
                        repo + " changed while it was being fetched; run again"));
    plan.push_back({f, *h});
  }

  std::error_code ec;
  fs::create_directories(folder / "blobs", ec);
  fs::create_directories(folder / "refs", ec);
  fs::create_directories(folder / "snapshots" / commit, ec);
  fs::create_directories(hub.cache / ".locks" / folder.filename(), ec);
  if (ec)
    return fail(error(FetchProblem::server_error,
                      "cannot create " + folder.string() + ": " + ec.message()));

  FetchProgress shown;
  // One count per planned file, so that a report can replace a single file's share.
  std::vector<std::uint64_t> present(plan.size(), 0);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].head.size > 0) shown.total += static_cast<std::uint64_t>(plan[i].head.size);
    fs::path blob = folder / "blobs" / plan[i].head.etag;
    // A whole blob counts in full and an interrupted one by what its .incomplete file holds.
    present[i] = fs::exists(blob, ec) ? file_size_or_zero(blob)
                                      : file_size_or_zero(blob.string() + ".incomplete");
  }
  // The sum is formed anew each time, so done falls correctly when a server resends a file from
  // the start and its count drops.
  auto report = [&] {
    shown.done = 0;
    for (auto p : present) shown.done += p;
    if (progress) progress(shown);
  };
  // This report comes before any download, so its done value is what was already on disk.
  report();

  for (std::size_t i = 0; i < plan.size(); ++i) {
    const auto& [file, h] = plan[i];
    fs::path blob = folder / "blobs" / h.etag;
    // Taken before looking for the blob: a process that had to wait then finds the file the other
    // one fetched. The lock lasts for one pass of the loop.
    FolderLock lock(hub.cache / ".locks" / folder.filename() / (h.etag + ".lock"));
    // With an unknown size the blob's existence is enough; otherwise its length must match as
    // well.
    bool whole = fs::exists(blob, ec) &&
                 (h.size < 0 || file_size_or_zero(blob) == static_cast<std::uint64_t>(h.size));
    if (!whole) {
      shown.file = file.name;
      auto fetched = fetch_blob(repo, file.name, h, blob, hub, [&](std::uint64_t n) {
        present[i] = n;
        report();
      });
      if (!fetched) return fail(fetched.error());
      // Takes the final length from disk, which also holds when no size was announced.
      present[i] = file_size_or_zero(blob);
      report();
    }
    // The target is relative to the snapshot folder, two levels below the repository's folder, so
    // the cache can be moved as a whole.
    if (auto linked = place_link(folder / "snapshots" / commit / file.name,
                                 fs::path("..") / ".." / "blobs" / h.etag);
        !linked)
      return fail(linked.error());
    // A repository of another kind is told apart before its weights are fetched.
    if (file.name == "config.json")
      if (auto checked = check_whisper_config(folder / "snapshots" / commit); !checked)
        return fail(checked.error());
  }
  // Written after all files are linked, so a fetch that fails earlier leaves refs/main at the
  // previous commit.
  if (auto written = write_atomically(folder / "refs" / "main", commit); !written)
    return fail(written.error());
  return folder / "snapshots" / commit;
}

}  // namespace

// Reads the settings from the environment, with unset and empty variables treated alike.
// HF_HUB_CACHE is used as it stands, while the fallbacks HF_HOME, XDG_CACHE_HOME and HOME have
// subfolders added.
HubSettings hub_settings_from_environment() {
  HubSettings hub;
  std::string endpoint = env("HF_ENDPOINT");
  if (!endpoint.empty()) hub.endpoint = endpoint;
  while (!hub.endpoint.empty() && hub.endpoint.back() == '/') hub.endpoint.pop_back();
  if (std::string cache = env("HF_HUB_CACHE"); !cache.empty())
    hub.cache = cache;
  else if (std::string home = env("HF_HOME"); !home.empty())
    hub.cache = fs::path(home) / "hub";
  else if (std::string xdg = env("XDG_CACHE_HOME"); !xdg.empty())
    hub.cache = fs::path(xdg) / "huggingface" / "hub";
  else
    hub.cache =
        fs::path(env("HOME").empty() ? "/tmp" : env("HOME")) / ".cache" / "huggingface" / "hub";
  hub.offline = truthy(std::getenv("HF_HUB_OFFLINE"));
  hub.token = env("HF_TOKEN");
  return hub;
}

// These are the problems that may go away when the fetch is tried again; the others, such as a
// wrong name or a full disk, need something changed first.
bool is_passing(FetchProblem problem) {
  return problem == FetchProblem::no_network || problem == FetchProblem::server_error ||
         problem == FetchProblem::truncated;
}

// fetch_repo works in this order, and its reading of a 404 relies on config.json coming first.
const std::vector<ModelFile>& whisper_files() {
  // The weights last: the small files show early whether the name is a Whisper model at all.
  static const std::vector<ModelFile> files = {
      {"config.json", true},
      {"generation_config.json", true},
      {"preprocessor_config.json", false},
      {"vocab.json", true},
      {"merges.txt", true},
      {"added_tokens.json", false},
      {"model.safetensors", true},
  };
  return files;
}

// A setting that starts with a slash, dot or tilde is a path even if nothing is there. Other text
// is a folder only if that directory exists, so a local openai/whisper-base wins over the hub's
// model.
bool names_folder(std::string_view setting) {
  if (setting.empty()) return false;
  if (setting.front() == '/' || setting.front() == '.' || setting.front() == '~') return true;
  std::error_code ec;
  return fs::is_directory(fs::path(setting), ec);
}

Result<Unit, FetchError> check_whisper_config(const fs::path& folder) {
  std::ifstream in(folder / "config.json");
  if (!in)
    return fail(error(FetchProblem::not_whisper,
                      folder.string() + " has no config.json: it is not a model folder"));
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // catches.
  nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
  if (config.is_discarded() || !config.is_object())
    return fail(
        error(FetchProblem::corrupt, (folder / "config.json").string() + " is not valid JSON"));
  std::string type = config.value("model_type", std::string());
  if (type != "whisper")
    return fail(error(FetchProblem::not_whisper,
                      folder.string() + " holds a model of type \"" + type +
                          "\", not a Whisper model; name one such as openai/whisper-base"));
  // The fields must be whole numbers; 512.0 or "512" is refused like a missing one.
  for (const char* field :
       {"d_model", "encoder_layers", "decoder_layers", "num_mel_bins", "vocab_size"})
    if (!config.contains(field) || !config[field].is_number_integer())
      return fail(
          error(FetchProblem::not_whisper, (folder / "config.json").string() + " lacks \"" + field +
                                               "\": not a Whisper model this server reads"));
  return Unit{};
}

// Returns a folder whose config has been checked, whether it was given as a path or as a
// repository name. A path is used in place and needs no network.
Result<fs::path, FetchError> model_folder(const std::string& setting, const HubSettings& hub,
                                          const ProgressFn& progress) {
  if (names_folder(setting)) {
    fs::path folder = setting;
    if (setting.front() == '~')
      folder = fs::path(env("HOME")) / setting.substr(setting.find('/') + 1);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
      return fail(error(FetchProblem::unknown_model,
                        "the model folder " + folder.string() + " does not exist"));
    for (const auto& f : whisper_files())
      if (f.required && !fs::is_regular_file(folder / f.name, ec))
        return fail(error(FetchProblem::not_whisper,
                          folder.string() + " lacks " + f.name + ": not a Whisper model folder"));
    if (auto checked = check_whisper_config(folder); !checked) return fail(checked.error());
    return folder;
  }
  static const std::regex kRepo(
      R"([A-Za-z0-9][A-Za-z0-9._-]{0,95}/[A-Za-z0-9][A-Za-z0-9._-]{0,95})");
  // The pattern asks for two parts around one slash, each starting with a letter or digit and at
  // most 96 characters long. It would still accept a..b, so a double dot is refused separately.
  if (!std::regex_match(setting, kRepo) || setting.find("..") != std::string::npos)
    return fail(error(
        FetchProblem::bad_name,
        "\"" + setting + "\" is neither a model name such as openai/whisper-base nor a folder"));
  auto snapshot = fetch_repo(setting, hub, progress);
  if (!snapshot) return fail(snapshot.error());
  // A snapshot taken from the cache has not passed the check inside fetch_repo's loop, so it is
  // made here for both cases.
  if (auto checked = check_whisper_config(*snapshot); !checked) return fail(checked.error());
  return *snapshot;
}

}  // namespace quibra::models
