#pragma once
// Who is calling: anonymous (publishable key or no bearer) or a signed-in user
// whose access token verified. Data areas run their SQL as this caller's role.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "core/settings.hpp"
#include "tokens/tokens.hpp"

namespace quibra::auth {

struct Caller {
  std::string role = "anon";  // the database role requests run as
  nlohmann::json claims = {{"role", "anon"}};
  std::string user_id;  // empty for anonymous callers
  std::string session_id;
  bool signed_in() const { return !user_id.empty(); }
};

Result<Caller, tokens::JwtError> identify(const httplib::Request& req, const Settings& settings);

}  // namespace quibra::auth
