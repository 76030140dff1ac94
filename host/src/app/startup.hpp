#pragma once

#include <optional>
#include <string>
#include <vector>

#include "handoff/handoff.hpp"
#include "ports/context.hpp"

namespace quibra::host::app {

using ports::Config;
using ports::Startup;
using ports::Variant;

Config make_config(const Variant& variant);
Startup build_startup(const Variant& variant);

// Runs build_startup on a thread of its own with an 8 MiB stack and joins it.
// Thread creation failure and a failure inside are told apart for the exit status.
struct StartupOutcome {
  std::optional<Startup> startup;
  bool thread_failed = false;
  std::string error;
};
StartupOutcome build_startup_on_thread(const Variant& variant);

// The quibra:// URLs among the process arguments.
std::vector<std::string> open_request_urls(int argc, char** argv, std::string_view scheme);
// The URLs, and whether --record is one of the arguments (a URL never counts as it).
handoff::Request open_request(int argc, char** argv, std::string_view scheme);

// The whole start-up sequence and event loop; the process's exit status.
int run(const Variant& variant, int argc, char** argv);

}  // namespace quibra::host::app
