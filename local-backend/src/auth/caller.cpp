#include "auth/caller.hpp"

#include "http/http.hpp"

namespace quibra::auth {

Result<Caller, tokens::JwtError> identify(const httplib::Request& req, const Settings& settings) {
  std::string bearer = http::bearer_token(req);
  if (bearer.empty() || bearer == settings.publishable_key) return Caller{};
  auto claims = TRY(tokens::verify_jwt(bearer, settings.jwt_secret, tokens::now_seconds()));
  // Only tokens this service issues to users are honoured; no other role can be named.
  if (claims.value("role", "") != "authenticated" || !(claims)["sub"].is_string())
    return fail(tokens::JwtError::malformed);
  Caller c;
  c.role = "authenticated";
  c.claims = claims;
  c.user_id = (claims)["sub"].get<std::string>();
  c.session_id = claims.value("session_id", "");
  return c;
}

}  // namespace quibra::auth
