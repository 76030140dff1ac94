/*
 * Turns received deep links into an event for the pages and a stored current list, which both
 * query commands then answer from. URLs given at the first start wait until the facility's set-up
 * step runs and then take the same path as later ones. The handlers hold references, so the
 * request object and both URL lists must outlive the set-up object's use of them.
 */
#include "facilities/deeplink/facility.hpp"

#include <spdlog/spdlog.h>

#include "facilities/deeplink/url.hpp"

namespace quibra::host::facilities::deeplink {

OpenRequests::OpenRequests(std::string scheme, ports::CurrentUrls& urls, ports::EventHub& events,
                           host::log::Log& log)
    : scheme_(std::move(scheme)), urls_(urls), events_(events), logger_(log.module("deep-link")) {}

void OpenRequests::open(const std::vector<std::string>& received) {
  std::vector<std::string> urls;
  std::string shown;
  for (const auto& text : received) {
    auto url = host::deeplink::serialise_url(text);
    // The serialiser writes the scheme in lower case, so scheme_ must be lower case too or nothing
    // matches.
    if (!url || !url->starts_with(scheme_ + ":")) {
      logger_->warn("dropped a URL that does not parse as a {}: URL: {}", scheme_,
                    host::log::redact_url(text));
      continue;
    }
    if (!shown.empty()) shown += ' ';
    shown += host::log::redact_url(*url);
    urls.push_back(std::move(*url));
  }
  // When every URL was dropped, no event goes out and the previous list stays.
  if (urls.empty()) return;
  logger_->info("open request: {}", shown);
  // The JSON array is built from urls before the next line moves the strings away, so this order
  // matters.
  events_.emit("deep-link://new-url", bridge::Json(urls));
  urls_.replace(std::move(urls));
}

void install(ports::Setup& setup, OpenRequests& requests, ports::CurrentUrls& urls,
             std::vector<std::string>& startup_urls) {
  setup.facility({"deep-link", [&requests, &startup_urls] {
                    // The exchange leaves startup_urls empty, so running this step again would not
                    // open them twice.
                    if (!startup_urls.empty()) requests.open(std::exchange(startup_urls, {}));
                    return ok();
                  }});
  setup.command(
      "plugin:deep-link|get_current",
      [&urls](const bridge::Call&, const bridge::Reply& reply) { reply.ok(urls.as_json()); });
  for (const char* command : {"register", "unregister", "is_registered"})
    setup.refused_command(std::string("plugin:deep-link|") + command);
}

void register_host_command(ports::Setup& setup, ports::CurrentUrls& urls) {
  setup.command("get_startup_deeplink", [&urls](const bridge::Call&, const bridge::Reply& reply) {
    reply.ok(urls.as_json());
  });
}

}  // namespace quibra::host::facilities::deeplink
