/*
 * Sends queued reports to users' webhook addresses from a set of worker threads. Each worker loops
 * over three steps: claim leases one report in the database, post signs and sends it, and record
 * stores the outcome with the time of the next attempt or the decision to give up. The workers
 * coordinate through the outbox rows and their leases, not through shared memory; what they share
 * in the process is the pool, the options and the stop flags. A report whose outcome is not
 * recorded becomes due again once its lease runs out. stop sets the flags, wakes idle workers and
 * joins them.
 */
#include "webhooks/delivery.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/log.hpp"
#include "tokens/tokens.hpp"
#include "webhooks/target.hpp"

namespace quibra::webhooks {
namespace {

// Unset, empty, zero, negative or partly numeric text ("10s") gives the fallback, without an
// error.
std::int64_t env_positive(const char* name, std::int64_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  return (*end == '\0' && n > 0) ? n : fallback;
}

std::string base64(std::string_view bytes) {
  // Four characters for every three bytes begun: 32 bytes give 4 * 11 = 44. EVP_EncodeBlock also
  // writes a closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n);
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // EVP_DecodeBlock works on groups of four, so other lengths are refused here.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * text.size() / 4, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  // For 44 characters ending in one "=", n is 33 and the key is 32 bytes. Leaving the extra zero
  // byte on would make a different key for other HMAC implementations.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

// One claimed report. attempts already counts the attempt about to be made, and an empty secret
// makes sign refuse.
struct Due {
  std::string seq, id, user_id, url, body, secret;
  int attempts = 0;
};

struct Outcome {
  bool delivered = false;
  std::string status;  // "HTTP 500", "timed out", ...: the text of the server's log
  std::string reason;  // the stable code the delivery log translates: http_status, timed_out, ...
  std::string detail;  // what the reason is about: the answer's code, an address
};

// Hands back the same error after logging it, so it can serve as the error mapper of run_as.
const db::DbError& log_db(const db::DbError& e) {
  log_line("ERROR", "webhooks", "outbox: " + e.message);
  return e;
}

// Claiming the full size keeps the transfer going; a smaller number would make libcurl fail it.
// Without a write function the answer would go to standard output.
size_t discard(char*, size_t size, size_t n, void*) {
  return size * n;
}

// Nonzero makes libcurl abort the transfer. It calls this regularly even while no data moves, so a
// silent receiver does not hold up stop for the whole timeout.
int abort_when_stopping(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Borrowed by the socket callback: the target and this struct both have to outlive
// curl_easy_perform.
struct Pinned {
  const Target* target;
  bool allow_loopback;
};

// The last line of defence: whatever libcurl was told, it opens sockets only to the
// addresses that were checked.
curl_socket_t open_checked_socket(void* data, curlsocktype, curl_sockaddr* address) {
  const auto* pinned = static_cast<const Pinned*>(data);
  const sockaddr* a = &address->addr;
  char text[INET6_ADDRSTRLEN] = "";
  if (a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  // The comparison is between texts, so an address has to be spelled as inet_ntop writes it, "::1"
  // and not "0:0:0:0:0:0:0:1". Being on the list is not enough; the address must also pass
  // is_allowed_address at this moment.
  const auto& known = pinned->target->addresses;
  if (!is_allowed_address(a, pinned->allow_loopback) ||
      std::find(known.begin(), known.end(), text) == known.end())
    return CURL_SOCKET_BAD;
  return ::socket(address->family, address->socktype, address->protocol);
}

Outcome post(const Options& options, const Due& due, std::atomic<bool>& stopping) {
  // Resolved once, here; the transfer below may use these addresses and no others.
  auto target = resolve_target(due.url, options.allow_loopback);
  if (!target) return {false, target.error().text, target.error().reason, target.error().detail};
  Pinned pinned{&*target, options.allow_loopback};
  curl_slist* raw_resolve = curl_slist_append(nullptr, target->resolve_entry().c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolve(raw_resolve,
                                                                      &curl_slist_free_all);

  // One reading of the clock serves both the signature and the webhook-timestamp header; two
  // readings could differ and the receiver's check would fail.
  std::int64_t now = tokens::now_seconds();
  // Built from the report's id, so it stays the same on every retry and lets a receiver recognise
  // a repeat.
  std::string msg_id = "msg_" + due.id;
  auto signature = sign(due.secret, msg_id, now, due.body);
  if (!signature) return {false, "no signing secret", "no_secret", ""};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return {false, "no HTTP client", "transfer_failed", ""};
  curl_slist* raw_headers = nullptr;
  for (const std::string& h :
       {std::string("Content-Type: application/json"), "webhook-id: " + msg_id,
        "webhook-timestamp: " + std::to_string(now), "webhook-signature: " + *signature}) {
    raw_headers = curl_slist_append(raw_headers, h.c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers,
                                                                      &curl_slist_free_all);

  CURL* c = curl.get();
  // The URL keeps its host name, so the certificate is checked against that name, while the
  // resolve entry below supplies the addresses.
  curl_easy_setopt(c, CURLOPT_URL, due.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &pinned);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // a proxy from the environment would connect elsewhere
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION,
                   0L);  // a redirect is an answer, not a new destination
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy the body, so due must stay alive until the transfer ends. The explicit
  // size keeps it from measuring the body with strlen.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, due.body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(due.body.size()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quibra-Webhooks/1");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  // Transfers run on several threads, where libcurl must not use signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  // Progress reporting is off by default, and the abort callback would not be called without this.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abort_when_stopping);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stopping);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());

  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_COULDNT_CONNECT && !target->addresses.empty()) {
    return {false, "could not connect to " + target->addresses.front(), "connect_failed",
            target->addresses.front()};
  }
  if (rc == CURLE_OPERATION_TIMEDOUT) return {false, "timed out", "timed_out", ""};
  if (rc != CURLE_OK) return {false, curl_easy_strerror(rc), "transfer_failed", ""};
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // Only 2xx counts as delivered. A 302 is not followed, so it is recorded as the failure "HTTP
  // 302" and goes through the usual retries.
  return {code >= 200 && code < 300, "HTTP " + std::to_string(code), "http_status",
          std::to_string(code)};
}

// Takes the oldest undelivered report of some user whose reports are not already being sent,
// users in turn (the one served longest ago first), and leases it: one slow receiver holds up
// only its own user, and reports to one address keep their order. The address is the one the
// user has now.
const db::Caller kSender{"webhook_sender", std::nullopt};

// Nothing comes back both when no report is due and when the database fails; the failure is
// logged, and the worker waits a poll interval in either case.
std::optional<Due> claim(db::Pool& pool, const Options& options) {
  auto out = db::run_as<std::optional<Due>, db::DbError>(
      pool, kSender,
      [&](db::Connection& c) -> Result<std::optional<Due>, db::DbError> {
        // Longer than one transfer can last; a report whose sender died is sent again after it.
        auto lease_seconds = std::to_string((options.timeout.count() + 999) / 1000 + 5);
        // The min(seq) test makes a user's later reports wait for the oldest unfinished one, even
        // while that one waits for its retry time. SKIP LOCKED lets workers claiming at the same
        // moment pass over each other's row. Attempts are counted here rather than in record, so
        // one cut short by a crash counts too. Reports of a user without an address stay in the
        // outbox untouched.
        auto r = TRY(c.exec(
            "WITH next AS ("
            " SELECT p.seq, s.webhook_url FROM webhooks.outbox p"
            " JOIN public.settings s ON s.user_id = p.user_id AND s.webhook_url IS NOT NULL"
            " LEFT JOIN webhooks.turns t ON t.user_id = p.user_id"
            " WHERE p.delivered_at IS NULL AND p.given_up_at IS NULL"
            "  AND p.next_attempt_at <= now() AND (p.leased_until IS NULL OR p.leased_until < "
            "now())"
            "  AND p.seq = (SELECT min(q.seq) FROM webhooks.outbox q WHERE q.user_id = p.user_id"
            "               AND q.delivered_at IS NULL AND q.given_up_at IS NULL)"
            " ORDER BY t.last_claimed_at NULLS FIRST, p.next_attempt_at, p.seq"
            " LIMIT 1 FOR UPDATE OF p SKIP LOCKED)"
            " UPDATE webhooks.outbox o SET attempts = o.attempts + 1, url = next.webhook_url,"
            "  last_attempt_at = now(), leased_until = now() + make_interval(secs => $1::int)"
            " FROM next WHERE o.seq = next.seq"
            " RETURNING o.seq::text, replace(o.id::text, '-', ''), o.user_id, o.url, o.body, "
            "o.attempts::text",
            {lease_seconds}));
        if (r.rows.empty()) return std::optional<Due>{};
        // The columns follow the order of RETURNING, with the secret left empty until it is read
        // below. attempts is the value after the increment, so it is 1 on the first try.
        Due due{*r.at(0, 0), *r.at(0, 1), *r.at(0, 2),           *r.at(0, 3),
                *r.at(0, 4), "",          std::stoi(*r.at(0, 5))};
        // Marks this user as just served, which puts the others ahead in the next claim.
        TRY(c.exec(
            "INSERT INTO webhooks.turns (user_id, last_claimed_at) VALUES ($1, now())"
            " ON CONFLICT (user_id) DO UPDATE SET last_claimed_at = excluded.last_claimed_at",
            {due.user_id}));
        // Accounts made before secrets existed get theirs on first use.
        TRY(c.exec(
            "INSERT INTO public.webhook_secrets (user_id) VALUES ($1) ON CONFLICT DO NOTHING",
            {due.user_id}));
        auto s = TRY(
            c.exec("SELECT secret FROM public.webhook_secrets WHERE user_id = $1", {due.user_id}));
        // Without a secret the field stays empty, and post then ends with no_secret before it
        // connects.
        if (!s.rows.empty() && s.at(0, 0)) due.secret = *s.at(0, 0);
        return std::optional<Due>{std::move(due)};
      },
      [](const db::DbError& e) { return log_db(e); });
  if (!out) return std::nullopt;
  return *out;
}

// Stores the outcome and releases the lease. A failed report gets its next attempt time or is
// marked as given up, and a report given up no longer holds back the user's later ones.
void record(db::Pool& pool, const Options& options, const Due& due, const Outcome& outcome) {
  const char* sql;
  // These fill $1 to $4. The failure statement alone has a $5, added in its branch, because
  // PostgreSQL refuses a parameter count that does not match the statement.
  std::vector<db::Value> params{due.seq, outcome.status, outcome.reason, outcome.detail};
  std::string where =
      "report " + due.id + " for user " + due.user_id + ", attempt " + std::to_string(due.attempts);
  auto delay = retry_delay(options, due.attempts);
  if (outcome.delivered) {
    sql =
        "UPDATE webhooks.outbox SET delivered_at = now(), leased_until = NULL, last_status = $2,"
        " last_reason = $3, last_detail = $4 WHERE seq = $1::bigint";
  } else {
    // When the user changed the address while this attempt ran, the report starts afresh at
    // the new one (the change reset its attempts): it is neither delayed nor given up.
    sql =
        "UPDATE webhooks.outbox o SET leased_until = NULL, last_status = $2,"
        " last_reason = $3, last_detail = $4,"
        " next_attempt_at = CASE WHEN moved.yes OR $5::double precision IS NULL THEN now()"
        "  ELSE now() + make_interval(secs => $5::double precision) END,"
        " given_up_at = CASE WHEN NOT moved.yes AND $5::double precision IS NULL THEN now() END"
        " FROM (SELECT o2.url IS DISTINCT FROM (SELECT s.webhook_url FROM public.settings s"
        "        WHERE s.user_id = o2.user_id) AS yes FROM webhooks.outbox o2"
        "       WHERE o2.seq = $1::bigint) AS moved"
        " WHERE o.seq = $1::bigint";
    // A null $5 means no retries are left: given_up_at is set, unless the address has changed. A
    // delay of 1500 ms is passed as 1.5 seconds. IS DISTINCT FROM treats null as a value, so an
    // address that was removed counts as changed too.
    params.emplace_back(delay ? db::Value(std::to_string(delay->count() / 1000.0)) : db::Value());
    if (delay)
      log_line("INFO", "webhooks", "will retry " + where + " (" + outcome.status + ")");
    else
      log_line("WARN", "webhooks", "gave up on " + where + " (" + outcome.status + ")");
  }
  // A failure is logged; the lease then lapses and the report is sent again.
  (void)db::run_as<Unit, db::DbError>(
      pool, kSender,
      [&](db::Connection& c) -> Result<Unit, db::DbError> {
        TRY(c.exec(sql, params));
        return Unit{};
      },
      [](const db::DbError& e) { return log_db(e); });
}

}  // namespace

// Starts from the defaults in Options and replaces a setting only when its variable holds a usable
// value.
Options options_from_environment() {
  Options o;
  o.workers = static_cast<int>(env_positive("QUIBRA_WEBHOOK_WORKERS", o.workers));
  o.timeout =
      std::chrono::milliseconds(env_positive("QUIBRA_WEBHOOK_TIMEOUT_MS", o.timeout.count()));
  if (const char* delays = std::getenv("QUIBRA_WEBHOOK_RETRY_DELAYS_MS"); delays && *delays) {
    std::vector<std::chrono::milliseconds> parsed;
    std::string_view rest = delays;
    bool valid = true;
    // The list is taken whole or not at all. "1000,5000" gives two delays, hence up to three
    // attempts; "1000,,5000" has an empty item, so the default delays stay. Zero is allowed and
    // means an immediate retry.
    while (valid && !rest.empty()) {
      auto comma = rest.find(',');
      std::string item(rest.substr(0, comma));
      char* end = nullptr;
      long long ms = std::strtoll(item.c_str(), &end, 10);
      valid = !item.empty() && *end == '\0' && ms >= 0;
      parsed.emplace_back(ms);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    if (valid) o.retry_delays = std::move(parsed);
  }
  o.idle_poll =
      std::chrono::milliseconds(env_positive("QUIBRA_WEBHOOK_POLL_MS", o.idle_poll.count()));
  if (const char* ca = std::getenv("QUIBRA_WEBHOOK_CA_FILE")) o.ca_file = ca;
  if (const char* loopback = std::getenv("QUIBRA_WEBHOOK_ALLOW_LOOPBACK"))
    o.allow_loopback = std::string_view(loopback) == "1";
  return o;
}

// Signs "id.timestamp.body", for example "msg_ab.1700000000.{}", with the bytes that the base64
// after "whsec_" decodes to. It gives nothing when the prefix is missing or the key is empty or
// not base64.
std::optional<std::string> sign(std::string_view secret, std::string_view id,
                                std::int64_t timestamp, std::string_view body) {
  constexpr std::string_view prefix = "whsec_";
  if (!secret.starts_with(prefix)) return std::nullopt;
  auto key = base64_decode(secret.substr(prefix.size()));
  if (!key || key->empty()) return std::nullopt;
  std::string content;
  // The 24 covers the two dots and the longest 64-bit number, 20 characters with its sign.
  content.reserve(id.size() + body.size() + 24);
  content.append(id).append(".").append(std::to_string(timestamp)).append(".").append(body);
  return "v1," + base64(tokens::hmac_sha256(*key, content));
}

// The delay after failed attempt n is entry n - 1. With two delays, attempts 1 and 2 are retried
// and attempt 3 gives nothing, which record takes as giving up.
std::optional<std::chrono::milliseconds> retry_delay(const Options& options, int attempts) {
  if (attempts < 1 || static_cast<std::size_t>(attempts) > options.retry_delays.size())
    return std::nullopt;
  return options.retry_delays[static_cast<std::size_t>(attempts) - 1];
}

Worker::Worker(db::Pool& pool, Options options) : pool_(pool), options_(std::move(options)) {}

Worker::~Worker() {
  // The threads use this object, and destroying a joinable std::thread ends the program, so they
  // are joined first.
  stop();
}

void Worker::start() {
  // Done before any worker exists, because libcurl's global setup may not be thread-safe.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (int i = 0; i < options_.workers; ++i) threads_.emplace_back([this] { run(); });
}

void Worker::stop() {
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing the
    // flag and going to sleep.
    std::lock_guard lock(mu_);
    // Makes a second call, such as the destructor's after an explicit stop, do nothing.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  transfers_stopping_ =
      true;  // ends transfers in progress; their reports stay leased and are sent again later
  wake_.notify_all();
  // The mutex is free again by now; run needs it to see the flag, so joining while holding it
  // would deadlock.
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void Worker::run() {
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    // While there is work the worker goes straight to the next report, checking the stop flag in
    // between; it sleeps only when nothing was claimed.
    if (deliver_one()) continue;
    std::unique_lock lock(mu_);
    // The wait ends after idle_poll even without a notification, and that is how new reports and
    // expired leases are noticed. The predicate sends spurious wake-ups back to sleep.
    wake_.wait_for(lock, options_.idle_poll, [this] { return stopping_; });
  }
}

// True means that a report was handled, delivered or not, so the caller looks for another at once.
bool Worker::deliver_one() {
  std::optional<Due> due = claim(pool_, options_);
  if (!due) return false;
  // No connection is held while the receiver answers.
  Outcome outcome = post(options_, *due, transfers_stopping_);
  // Once stopping, a failure may be just our own abort; recording it could use up the report's
  // last retry and give it up.
  if (transfers_stopping_) return false;
  record(pool_, options_, *due, outcome);
  return true;
}

}  // namespace quibra::webhooks
