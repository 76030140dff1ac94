#pragma once
// What the backend needs to know at run time. Build-time values (the publishable
// key, the signing secret) come from the build; the rest from the environment.
#include <cstdint>
#include <string>

namespace quibra {

struct Settings {
  std::string publishable_key;
  std::string jwt_secret;
  std::int64_t jwt_expiry_seconds = 3600;
  std::int64_t otp_expiry_seconds = 600;  // the sign-in mail promises 10 minutes
  std::int64_t code_expiry_seconds = 300;
  std::string bind_host = "127.0.0.1";
  int port = 54321;
  std::string public_url;  // how browsers reach this server, for links in mails
  std::string db_conninfo;
  std::size_t db_pool_size = 8;
  std::string storage_dir;      // public storage buckets are folders inside it
  std::string support_address;  // where the support form's messages are addressed
};

// A positive whole number from the environment, else the fallback.
std::int64_t env_int(const char* name, std::int64_t fallback);

// Reads QUIBRA_BACKEND_PORT, QUIBRA_PG_PORT, QUIBRA_JWT_EXPIRY and friends.
Settings settings_from_environment();

}  // namespace quibra
