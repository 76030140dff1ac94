#pragma once
// One line per event on standard error: "[date][time][level][module] message", UTC.
#include <string_view>

namespace quibra {

void log_line(std::string_view level, std::string_view module, std::string_view message);

}  // namespace quibra
