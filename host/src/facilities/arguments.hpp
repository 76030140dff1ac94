#pragma once

#include <string>

#include "bridge/bridge.hpp"

namespace quibra::host::facilities {

// A string argument of a call; empty when missing or of another type.
inline std::string string_arg(const bridge::Call& call, const char* name) {
  auto it = call.args.find(name);
  return it != call.args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace quibra::host::facilities
