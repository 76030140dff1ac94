// quibra-backend: a local stand-in for the hosted backend (auth, REST over
// PostgreSQL with row-level security, the mailbox, webhook delivery). Started by backendctl.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "ai/service.hpp"
#include "auth/service.hpp"
#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"
#include "mailbox/mailbox.hpp"
#include "models/fetch_command.hpp"
#include "recurring/job.hpp"
#include "rest/service.hpp"
#include "storage/storage.hpp"
#include "support/support.hpp"
#include "webhooks/delivery.hpp"

using namespace quibra;

// `--run-recurring [YYYY-MM-DD]`: post the recurring payments due on or before that day
// (the local day by default), print how many expenses were written, and end.
static int run_recurring_once(const Settings& settings, const std::string& today) {
  db::Pool pool(settings.db_conninfo, 1);
  auto conn = pool.acquire();
  if (!conn) {
    std::fprintf(stderr, "cannot reach the database: %s\n", conn.error().message.c_str());
    return 1;
  }
  auto posted = recurring::post_due(**conn, today);
  if (!posted) {
    std::fprintf(stderr, "posting due payments failed: %s\n", posted.error().message.c_str());
    return 1;
  }
  std::printf("%ld\n", *posted);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "fetch-model")
    return models::fetch_model_command(argc, argv);
  Settings settings = settings_from_environment();
  if (argc >= 2 && std::string(argv[1]) == "--run-recurring") {
    return run_recurring_once(settings, argc >= 3 ? argv[2] : recurring::local_today());
  }

  // SIGTERM/SIGINT are taken by one thread that stops the server cleanly.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto ai_options = ai::options_from_environment();
  if (!ai_options) {
    http::log_line("ERROR", "main", ai_options.error());
    return 1;
  }

  db::Pool pool(settings.db_conninfo, settings.db_pool_size);
  rest::Service rest(pool, settings);
  if (auto r = rest.refresh_catalog(); !r) {
    http::log_line("ERROR", "main", "cannot read the schema: " + r.error().message);
    return 1;
  }
  auth::Service auth(pool, settings);
  mailbox::Pages mailbox(pool);
  storage::PublicFiles storage(settings.storage_dir);
  ai::Service ai(settings, *ai_options, pool);
  support::Desk support_desk(pool, settings.support_address);

  // The routing table: each area adds its own routes. Edge functions
  // (/functions/v1) join here as a module of their own.
  http::Router router;
  router.add("GET", "/health", http::Access::public_page,
             [&pool, &ai](const httplib::Request&, httplib::Response& res) {
               auto conn = pool.acquire();
               bool ok = conn && (*conn)->exec("SELECT 1");
               // Speech being prepared is no reason to call the server unhealthy.
               http::send_json(res, ok ? 200 : 503,
                               {{"status", ok ? "ok" : "database unavailable"},
                                {"speech", ai.speech_status()}});
             });
  rest.add_routes(router);
  auth.add_routes(router);
  mailbox.add_routes(router);
  storage.add_routes(router);
  ai.add_routes(router);
  support_desk.add_routes(router);

  // Due payments are posted at start and then hourly; QUIBRA_RECURRING_EVERY (seconds) changes
  // the period, 0 turns the schedule off.
  const char* every_text = std::getenv("QUIBRA_RECURRING_EVERY");
  long every = every_text ? std::atol(every_text) : 3600;
  std::optional<recurring::Schedule> schedule;
  if (every > 0) schedule.emplace(pool, std::chrono::seconds(every));

  http::Server server(http::limits_from_environment());
  server.set_payload_max_length(64 * 1024 * 1024);
  http::serve(server, router, settings.publishable_key);

  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    http::log_line("INFO", "main", "stopping");
    server.stop();
  });

  if (!server.bind(settings.bind_host, settings.port)) {
    http::log_line("ERROR", "main",
                   "cannot listen on " + settings.bind_host + ":" + std::to_string(settings.port));
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 1;
  }
  http::log_line("INFO", "main", "listening on " + settings.public_url);
  webhooks::Worker webhook_delivery(pool, webhooks::options_from_environment());
  webhook_delivery.start();
  server.listen_after_bind();
  stopper.join();
  webhook_delivery.stop();
  return 0;
}
