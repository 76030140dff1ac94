// Two measurements of the local backend, on its own private ports:
//  1. Reading all of one user's expenses through the REST gateway, side by side
//     with PostgreSQL building the same JSON (json_agg under the same row rules,
//     only its length sent back, so the reference costs no transfer or printing).
//  2. Latencies of a bounded concurrent run: 16 clients, each alternating the full
//     read of a smaller list and an upsert of one row.
// QUIBRA_BACKEND_BIN may name another server binary, to compare builds.
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.hpp"
#include "db/db.hpp"
#include "tokens/tokens.hpp"

namespace {

// The server is started with these two ports in its environment, and the HTTP client and the
// PostgreSQL connection string are built from the same constants, so both ends change together.
constexpr int kHttpPort = 54395;
constexpr int kPgPort = 54396;
// An odd count has a true middle: the 0.5 percentile of 7 samples is index 3, with three samples
// on each side.
constexpr int kRuns = 7;
constexpr int kClients = 16;
constexpr int kRoundsPerClient = 40;  // each round: one read, one upsert
constexpr int kConcurrentRows = 500;

// Reads the pipe to its end before pclose, because a command that still has output to write would
// otherwise be cut off. Only standard output is captured; callers that want the error text add
// 2>&1. A command ended by a signal gives status -1.
std::string run(const std::string& cmd, int* status = nullptr) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[1 << 16];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Sorts its own copy, so the caller's samples keep their order. The index is p * n cut down to a
// whole number and held to the last element: p = 1.0 over 640 samples gives 640, clamped to 639,
// the maximum. There must be at least one sample, since size() - 1 wraps round at zero.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// A bench whose set-up failed would measure nothing; it stops with the database's reason.
template <typename T>
T must(quibra::Result<T, quibra::db::DbError> r) {
  if (!r) {
    std::fprintf(stderr, "bench set-up failed: %s\n", r.error().message.c_str());
    std::exit(1);
  }
  return std::move(r).value();
}

template <typename Fn>
double time_ms(Fn&& fn) {
  // The steady clock does not jump when the system time is set. What fn returns is dropped, so
  // timed code hands its results out through captures.
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Leaves the user with exactly `rows` rows by deleting the old ones first. Values repeat in
// cycles: i = 1500 gives amount 1, merchant Shop 20 and today's date. In a list of 100000 rows
// each date is shared by 66 or 67 of them.
void fill(quibra::db::Connection& admin, const std::string& uid, int rows) {
  must(admin.exec("DELETE FROM public.expenses WHERE user_id = $1", {uid}));
  must(admin.exec(
      "INSERT INTO public.expenses (user_id, amount, currency, item, category_id, wallet_id, "
      "merchant, note, date,"
      " amount_usd) SELECT $1, 1 + (i % 500), 'MAD', 'Item ' || i, 'food', 'personal', 'Shop ' || "
      "(i % 40), NULL,"
      " current_date - (i % 1500), (1 + (i % 500)) / 9.95 FROM generate_series(1, $2::int) i",
      {uid, std::to_string(rows)}));
}

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/quibra-backend-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  const char* bin_override = std::getenv("QUIBRA_BACKEND_BIN");
  const std::string bin = bin_override && *bin_override ? bin_override : QUIBRA_BACKEND_BIN;
  // The same prefix goes before start and stop, so that both act on this data folder and these
  // ports.
  const std::string env =
      "env QUIBRA_BACKEND_DATA=" + data + " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
      " QUIBRA_PG_PORT=" + std::to_string(kPgPort) + " QUIBRA_BACKEND_BIN=" + bin + " ";
  int status = 0;
  std::string said = run(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
  if (status != 0) {
    std::fprintf(stderr, "%s", said.c_str());
    return 1;
  }
  std::printf("server: %s\n", bin.c_str());

  quibra::db::Connection admin(PQconnectdb(
      ("host=" + data + "/run port=" + std::to_string(kPgPort) + " dbname=quibra user=postgres")
          .c_str()));
  auto user =
      admin.exec("INSERT INTO auth.users (email) VALUES ('bench@example.com') RETURNING id::text");
  const std::string uid = *user->at(0, 0);
  quibra::Settings settings = quibra::settings_from_environment();
  auto now = quibra::tokens::now_seconds();
  // Signed into the token for REST and also handed to PostgreSQL as request.jwt.claims, so both
  // ways of reading act for the same user. The token lasts 3600 seconds from here, and the whole
  // run has to fit in that.
  const nlohmann::json claims = {{"sub", uid},
                                 {"role", "authenticated"},
                                 {"aud", "authenticated"},
                                 {"iat", now},
                                 {"exp", now + 3600}};
  const std::string token = quibra::tokens::sign_jwt(claims, settings.jwt_secret);

  httplib::Client client("127.0.0.1", kHttpPort);
  client.set_read_timeout(120, 0);
  const httplib::Headers headers = {{"apikey", settings.publishable_key},
                                    {"Authorization", "Bearer " + token},
                                    {"Accept-Profile", "public"}};
  const std::string path = "/rest/v1/expenses?select=*&deleted_at=is.null&order=date.desc";

  // The reference: the same rows, the same order, the same row rules, built in the database.
  auto aggregate_in_database = [&] {
    must(admin.exec("BEGIN"));
    // The third argument, true, limits both settings to this transaction, hence the BEGIN before
    // it. After COMMIT the connection acts as postgres again, which the next fill relies on.
    must(admin.exec(
        "SELECT set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, "
        "true)",
        {claims.dump()}));
    auto r = admin.exec(
        "SELECT length(coalesce(json_agg(t), '[]')::text) FROM"
        " (SELECT * FROM public.expenses WHERE deleted_at IS NULL ORDER BY date DESC) t");
    must(admin.exec("COMMIT"));
    return r ? std::stoll(*r->at(0, 0)) : 0;
  };

  std::printf("\nfull read of one user's expenses (median of %d runs)\n", kRuns);
  std::printf("%-8s %12s %16s %8s %10s\n", "rows", "REST ms", "in-database ms", "ratio", "body MB");
  for (int rows : {10000, 100000}) {
    fill(admin, uid, rows);
    std::size_t rest_bytes = 0;
    std::vector<double> rest_ms, db_ms;
    for (int i = 0; i <= kRuns; ++i) {  // the first round warms caches and is not counted
      double r = time_ms([&] {
        auto res = client.Get(path, headers);
        rest_bytes = res && res->status == 200 ? res->body.size() : 0;
      });
      double d = time_ms([&] { aggregate_in_database(); });
      if (i > 0) {
        rest_ms.push_back(r);
        db_ms.push_back(d);
      }
    }
    auto check = client.Get(path, headers);
    // With exceptions off, malformed JSON gives a discarded value, for which is_array is false, so
    // bad text and a wrong row count end in the same message. This parse is outside the timings.
    auto parsed = nlohmann::json::parse(check->body, nullptr, false);
    if (!parsed.is_array() || parsed.size() != static_cast<std::size_t>(rows)) {
      std::fprintf(stderr, "unexpected answer for %d rows\n", rows);
      return 1;
    }
    double rest = percentile(rest_ms, 0.5), in_db = percentile(db_ms, 0.5);
    std::printf("%-8d %12.1f %16.1f %8.2f %10.1f\n", rows, rest, in_db, rest / in_db,
                rest_bytes / 1e6);
  }
  std::printf(
      "goal: 100000 rows within 1.5x of the in-database aggregate; 10000 rows well under 100 ms\n");

  // Concurrent clients on a list of everyday size.
  fill(admin, uid, kConcurrentRows);
  // Guards the three totals below. Each client collects in its own vectors and takes the lock once
  // at its end, so waiting for it is not part of any latency.
  std::mutex mu;
  std::vector<double> reads, upserts;
  int failures = 0;
  std::vector<std::thread> clients;
  auto started = std::chrono::steady_clock::now();
  for (int c = 0; c < kClients; ++c) {
    // c is copied because the loop goes on changing it; the rest is taken by reference and
    // outlives the threads, which are joined in main.
    clients.emplace_back([&, c] {
      httplib::Client cl("127.0.0.1", kHttpPort);
      cl.set_read_timeout(60, 0);
      httplib::Headers write = {{"apikey", settings.publishable_key},
                                {"Authorization", "Bearer " + token},
                                {"Content-Profile", "public"},
                                {"Prefer", "resolution=merge-duplicates"}};
      std::vector<double> my_reads, my_upserts;
      int my_failures = 0;
      for (int i = 0; i < kRoundsPerClient; ++i) {
        my_reads.push_back(time_ms([&] {
          auto r = cl.Get(path, headers);
          my_failures += !r || r->status != 200;
        }));
        // An array of one object. The id holds the client number, so clients do not write each
        // other's rows, and i % 5 gives five ids per client: rounds 0 to 4 insert, the other 35
        // update. The list being read grows from 500 to at most 580 rows.
        nlohmann::json row = nlohmann::json::array(
            {{{"id", "bench-" + std::to_string(c) + "-" + std::to_string(i % 5)},
              {"user_id", uid},
              {"amount", 1 + i},
              {"currency", "MAD"},
              {"item", "Bench"},
              {"date", "2026-01-01"},
              {"deleted_at", nullptr}}});
        my_upserts.push_back(time_ms([&] {
          auto r =
              cl.Post("/rest/v1/expenses?on_conflict=id", write, row.dump(), "application/json");
          my_failures += !r || r->status != 201;
        }));
      }
      std::lock_guard lock(mu);
      reads.insert(reads.end(), my_reads.begin(), my_reads.end());
      upserts.insert(upserts.end(), my_upserts.begin(), my_upserts.end());
      failures += my_failures;
    });
  }
  for (auto& t : clients) t.join();
  double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::vector<double> all = reads;
  all.insert(all.end(), upserts.begin(), upserts.end());
  std::printf(
      "\n%d clients x %d rounds (a read of %d rows, an upsert), %.0f ms in all, %d failed\n",
      kClients, kRoundsPerClient, kConcurrentRows, wall, failures);
  std::printf("%-10s %10s %10s %10s\n", "", "p50 ms", "p99 ms", "max ms");
  for (auto [name, v] :
       {std::pair{"reads", &reads}, std::pair{"upserts", &upserts}, std::pair{"all", &all}})
    std::printf("%-10s %10.1f %10.1f %10.1f\n", name, percentile(*v, 0.5), percentile(*v, 0.99),
                percentile(*v, 1.0));

  // The database keeps its files under the data folder, so the server is stopped before the folder
  // is removed.
  run(env + QUIBRA_BACKENDCTL " stop 2>&1");
  std::filesystem::remove_all(data);
  return failures == 0 ? 0 : 1;
}
