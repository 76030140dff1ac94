#pragma once

#include <memory>
#include <string>
#include <vector>

#include "log/log.hpp"
#include "ports/context.hpp"
#include "ports/ports.hpp"

namespace spdlog {
class logger;
}

namespace quibra::host::facilities::deeplink {

// Open requests: each URL parsed and serialised, those that do not parse (or are of another
// scheme) dropped and logged, then the event to every page and the current list replaced.
class OpenRequests {
 public:
  OpenRequests(std::string scheme, ports::CurrentUrls& urls, ports::EventHub& events,
               host::log::Log& log);
  void open(const std::vector<std::string>& urls);

 private:
  std::string scheme_;
  ports::CurrentUrls& urls_;
  ports::EventHub& events_;
  std::shared_ptr<spdlog::logger> logger_;
};

// plugin:deep-link|get_current; the first start's own URLs become the first open request
// when the facility is set up.
void install(ports::Setup& setup, OpenRequests& requests, ports::CurrentUrls& urls,
             std::vector<std::string>& startup_urls);
// The host's own command, get_startup_deeplink.
void register_host_command(ports::Setup& setup, ports::CurrentUrls& urls);

}  // namespace quibra::host::facilities::deeplink
