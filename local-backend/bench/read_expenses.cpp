// Reading all of one user's expenses through the REST gateway, side by side with
// psql copying the same rows as JSON straight from PostgreSQL (the floor).
// Starts its own backend on private ports, prints a table, exits.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "core/settings.hpp"
#include "db/db.hpp"
#include "tokens/tokens.hpp"

namespace {

constexpr int kHttpPort = 54395;
constexpr int kPgPort = 54396;
constexpr int kRuns = 7;

std::string run(const std::string& cmd, int* status = nullptr) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[1 << 16];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename Fn>
double time_ms(Fn&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/quibra-backend-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  const std::string env = "env QUIBRA_BACKEND_DATA=" + data + " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
                          " QUIBRA_PG_PORT=" + std::to_string(kPgPort) + " QUIBRA_BACKEND_BIN=" QUIBRA_BACKEND_BIN " ";
  int status = 0;
  std::string said = run(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
  if (status != 0) {
    std::fprintf(stderr, "%s", said.c_str());
    return 1;
  }

  quibra::db::Connection admin(
      PQconnectdb(("host=" + data + "/run port=" + std::to_string(kPgPort) + " dbname=quibra user=postgres").c_str()));
  auto user = admin.exec("INSERT INTO auth.users (email) VALUES ('bench@example.com') RETURNING id::text");
  const std::string uid = *user->at(0, 0);
  quibra::Settings settings = quibra::settings_from_environment();
  auto now = quibra::tokens::now_seconds();
  const std::string token = quibra::tokens::sign_jwt(
      {{"sub", uid}, {"role", "authenticated"}, {"aud", "authenticated"}, {"iat", now}, {"exp", now + 3600}},
      settings.jwt_secret);

  const std::string floor_sql =
      "COPY (SELECT coalesce(json_agg(t), '[]') FROM (SELECT * FROM public.expenses WHERE user_id = '" + uid +
      "' AND deleted_at IS NULL ORDER BY date DESC) t) TO STDOUT";
  const std::string as_pg = getuid() == 0 ? "runuser -u postgres -- " : "";
  const std::string psql = as_pg + "/usr/lib/postgresql/15/bin/psql -X -q -h " + data + "/run -p " +
                           std::to_string(kPgPort) + " -U postgres -d quibra -c \"" + floor_sql + "\"";

  httplib::Client client("127.0.0.1", kHttpPort);
  client.set_read_timeout(120, 0);
  const httplib::Headers headers = {{"apikey", settings.publishable_key},
                                    {"Authorization", "Bearer " + token},
                                    {"Accept-Profile", "public"}};
  const std::string path = "/rest/v1/expenses?select=*&deleted_at=is.null&order=date.desc";

  std::printf("%-8s %14s %14s %8s %12s\n", "rows", "REST ms", "psql ms", "ratio", "body MB");
  for (int rows : {10000, 100000}) {
    admin.exec("DELETE FROM public.expenses WHERE user_id = $1", {uid});
    admin.exec(
        "INSERT INTO public.expenses (user_id, amount, currency, item, category_id, wallet_id, merchant, note, date, amount_usd)"
        " SELECT $1, 1 + (i % 500), 'MAD', 'Item ' || i, 'food', 'personal', 'Shop ' || (i % 40), NULL,"
        " current_date - (i % 1500), (1 + (i % 500)) / 9.95 FROM generate_series(1, $2::int) i",
        {uid, std::to_string(rows)});
    admin.exec("ANALYZE public.expenses");

    std::size_t rest_bytes = 0, floor_bytes = 0;
    std::vector<double> rest_ms, floor_ms;
    for (int i = 0; i <= kRuns; ++i) {  // the first round warms caches and is not counted
      double r = time_ms([&] {
        auto res = client.Get(path, headers);
        rest_bytes = res ? res->body.size() : 0;
      });
      double f = time_ms([&] { floor_bytes = run(psql).size(); });
      if (i > 0) {
        rest_ms.push_back(r);
        floor_ms.push_back(f);
      }
    }
    auto check = client.Get(path, headers);
    auto parsed = nlohmann::json::parse(check->body, nullptr, false);
    if (!parsed.is_array() || parsed.size() != static_cast<std::size_t>(rows) || floor_bytes == 0) {
      std::fprintf(stderr, "unexpected answer for %d rows\n", rows);
      return 1;
    }
    double rest = median_ms(rest_ms), floor = median_ms(floor_ms);
    std::printf("%-8d %14.1f %14.1f %8.2f %12.1f\n", rows, rest, floor, rest / floor, rest_bytes / 1e6);
  }
  std::printf("median of %d runs each; goal: REST within 2x of psql\n", kRuns);

  run(env + QUIBRA_BACKENDCTL " stop 2>&1");
  std::filesystem::remove_all(data);
  return 0;
}
