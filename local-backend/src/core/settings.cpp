/*
 * Builds the settings once from compile-time macros and environment variables, falling back to a
 * default for each variable that is unset or unusable. The build stops if one of the three macros
 * is missing.
 */
#include "core/settings.hpp"

#include <cstdlib>
#include <string>

#ifndef QUIBRA_SUPPORT_ADDRESS
#error "QUIBRA_SUPPORT_ADDRESS must come from the build settings"
#endif
#ifndef QUIBRA_PUBLISHABLE_KEY
#error "QUIBRA_PUBLISHABLE_KEY must come from the build settings"
#endif
#ifndef QUIBRA_JWT_SECRET
#error "QUIBRA_JWT_SECRET must come from the build settings"
#endif

namespace quibra {
namespace {
// A variable set to nothing counts as unset.
std::string env(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}
}  // namespace

std::int64_t env_int(const char* name, std::int64_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  // The whole text must be a number above zero: "600" is taken, while "600s", "0" and "-5" give
  // the fallback.
  return (*end == '\0' && n > 0) ? n : fallback;
}

Settings settings_from_environment() {
  Settings s;
  s.publishable_key = QUIBRA_PUBLISHABLE_KEY;
  s.support_address = QUIBRA_SUPPORT_ADDRESS;
  s.jwt_secret = QUIBRA_JWT_SECRET;
  s.jwt_expiry_seconds = env_int("QUIBRA_JWT_EXPIRY", 3600);
  s.otp_expiry_seconds = env_int("QUIBRA_OTP_EXPIRY", 600);
  s.code_expiry_seconds = env_int("QUIBRA_CODE_EXPIRY", 300);
  s.port = static_cast<int>(env_int("QUIBRA_BACKEND_PORT", 54321));
  s.public_url = env("QUIBRA_BACKEND_URL", "http://127.0.0.1:" + std::to_string(s.port));
  // The password comes from the file PGPASSFILE names, never from the command line.
  s.db_conninfo = "host=" + env("QUIBRA_PG_HOST", "127.0.0.1") +
                  " port=" + std::to_string(env_int("QUIBRA_PG_PORT", 54322)) +
                  " dbname=" + env("QUIBRA_PG_DATABASE", "quibra") +
                  " user=authenticator application_name=quibra-backend connect_timeout=5";
  s.db_pool_size = static_cast<std::size_t>(env_int("QUIBRA_DB_POOL", 8));
  s.storage_dir = env("QUIBRA_STORAGE_DIR", "storage");
  return s;
}

}  // namespace quibra
