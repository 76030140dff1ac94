#pragma once

#include <filesystem>

#include "core/dispatcher.hpp"
#include "facilities/updater/updater.hpp"
#include "log/log.hpp"
#include "ports/ports.hpp"

namespace quibra::host::facilities::updater {

// plugin:updater|check, |download_and_install, |download and |install. The feed and the
// package are fetched on threads of their own; answers and download events reach the page
// through the main loop. Its tear-down cancels the transfers under way and joins the threads.
void install(ports::Setup& setup, host::updater::Settings settings, ports::Pages& pages,
             Dispatcher::Poster main_loop, host::log::Log& log);

}  // namespace quibra::host::facilities::updater
