/*
 * Runs one blocking HTTP GET through libcurl and passes the answer to the caller's handlers as it
 * arrives. fetch sets up a handle whose header, body and progress callbacks share a single
 * Transfer on its stack. The status is announced once, before the first piece of the body is
 * handed out. A callback that stops the transfer leaves its reason in that Transfer, and fetch
 * looks there before it looks at curl's own result code.
 */
#include "facilities/updater/fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "ports/settings.hpp"

namespace quibra::host::updater {

namespace {

// Borrows the request and handlers of the fetch call it belongs to, so it must not outlive
// curl_easy_perform and the lines after it.
struct Transfer {
  CURL* handle = nullptr;
  const FetchRequest* request = nullptr;
  const FetchHandlers* handlers = nullptr;
  bool headers_done = false;
  long status = 0;
  std::uint64_t received = 0;
  std::string refused;  // why the transfer was stopped from here
};

// Reached from on_header, on_body and the end of fetch; whichever comes first reports, and
// headers_done turns the later calls into no-ops.
void announce(Transfer& transfer) {
  if (transfer.headers_done) return;
  transfer.headers_done = true;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.status);
  // curl gives -1 when the server sent no length, which becomes nullopt for the handler.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (transfer.handlers->started)
    transfer.handlers->started(transfer.status,
                               length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

std::size_t on_body(char* bytes, std::size_t size, std::size_t count, void* data) {
  auto& transfer = *static_cast<Transfer*>(data);
  const std::size_t length = size * count;
  // on_header skips 3xx, so a redirect status that turns out to be final is announced here, before
  // its status is tested.
  announce(transfer);
  // Claiming the bytes as consumed lets curl finish normally, so fetch can answer with the status
  // instead of a write error.
  if (transfer.status < 200 || transfer.status > 299) return length;  // dropped
  transfer.received += length;
  // Counted before the piece is handed out: with a limit of 10 and two pieces of 6, the second
  // brings the total to 12 and is refused, so the handler has seen 6.
  if (transfer.request->max_bytes && transfer.received > transfer.request->max_bytes) {
    transfer.refused = "the answer is larger than allowed";
    return 0;
  }
  if (transfer.handlers->piece && !transfer.handlers->piece({bytes, length})) {
    transfer.refused = "the transfer was stopped";
    return 0;
  }
  return length;
}

// Redirect responses are not the final answer: only the last one's headers count.
std::size_t on_header(char* bytes, std::size_t size, std::size_t count, void* data) {
  auto& transfer = *static_cast<Transfer*>(data);
  const std::string_view line(bytes, size * count);
  // The blank line closes one response's header block; with redirects followed there is one block
  // per hop.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status > 399) announce(transfer);
  }
  return size * count;
}

// curl also calls this while no data moves, so a cancel is noticed during a stall; a non-zero
// return aborts the transfer.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(data);
  const auto* cancelled = transfer.request->cancelled;
  if (!cancelled || !cancelled->load()) return 0;
  transfer.refused = "the transfer was cancelled";
  return 1;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<long> fetch(const FetchRequest& request, const FetchHandlers& handlers) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return fail("the network library could not start");
  // curl keeps only a pointer to this list, so it has to stay alive until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()), curl_slist_free_all);
  const std::string agent = "Quibra/" + std::string(settings::kVersion) + " (updater)";
  Transfer transfer;
  transfer.handle = handle.get();
  transfer.request = &request;
  transfer.handlers = &handlers;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (!request.trust_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, request.trust_file.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  // Keeps curl from using signals for time-outs, which do not mix with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A feed that stalls is given up after a minute without progress, however large the file.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this line on_progress would not run and cancelled
  // would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(curl);
  // Comes first because a stop from a callback also makes curl fail, with a general message that
  // would hide the reason.
  if (!transfer.refused.empty()) return fail(transfer.refused);
  if (code == CURLE_UNSUPPORTED_PROTOCOL && request.https_only)
    return fail("the address, or an address it redirects to, does not use https");
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  // Covers an answer that neither callback announced, such as a 304 without a body; it also fills
  // in the status returned below. A 404 is a successful result here, left for the caller to judge.
  announce(transfer);
  return transfer.status;
}

}  // namespace quibra::host::updater
