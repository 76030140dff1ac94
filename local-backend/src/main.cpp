// quibra-backend: a local stand-in for the hosted backend (auth, REST over
// PostgreSQL with row-level security, the mailbox). Started by backendctl.
#include <csignal>
#include <pthread.h>
#include <thread>

#include "ai/service.hpp"
#include "auth/service.hpp"
#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"
#include "mailbox/mailbox.hpp"
#include "rest/service.hpp"
#include "storage/storage.hpp"

using namespace quibra;

int main() {
  Settings settings = settings_from_environment();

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
  ai::Service ai(settings, *ai_options);

  // The routing table: each area adds its own routes. Edge functions
  // (/functions/v1) join here as a module of their own.
  http::Router router;
  router.add("GET", "/health", http::Access::public_page, [&pool](const httplib::Request&, httplib::Response& res) {
    auto conn = pool.acquire();
    bool ok = conn && (*conn)->exec("SELECT 1");
    http::send_json(res, ok ? 200 : 503, {{"status", ok ? "ok" : "database unavailable"}});
  });
  rest.add_routes(router);
  auth.add_routes(router);
  mailbox.add_routes(router);
  storage.add_routes(router);
  ai.add_routes(router);

  httplib::Server server;
  server.set_payload_max_length(64 * 1024 * 1024);
  http::serve(server, router, settings.publishable_key);

  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    http::log_line("INFO", "main", "stopping");
    server.stop();
  });

  if (!server.bind_to_port(settings.bind_host, settings.port)) {
    http::log_line("ERROR", "main", "cannot listen on " + settings.bind_host + ":" + std::to_string(settings.port));
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 1;
  }
  http::log_line("INFO", "main", "listening on " + settings.public_url);
  server.listen_after_bind();
  stopper.join();
  return 0;
}
