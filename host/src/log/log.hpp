#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace quibra::host::log {

struct Options {
  std::filesystem::path file;  // created with its folder when missing
  std::size_t max_bytes = 40000;
  std::size_t kept_files = 3;
  bool to_stdout = true;
};

// "<XDG_STATE_HOME or ~/.local/state>/<identifier>/logs/<product>.log"
std::filesystem::path default_file(std::string_view identifier, std::string_view product);

// One set of sinks shared by a logger per module, so each line names its module.
class Log {
 public:
  static Result<std::shared_ptr<Log>> open(const Options& options);

  std::shared_ptr<spdlog::logger> module(const std::string& name);
  void flush();

 private:
  explicit Log(std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks);

  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> modules_;
};

// The URL with every query and fragment parameter value replaced, so codes and
// tokens of quibra:// callbacks (or of any address) never reach the log.
std::string redact_url(std::string_view url);

}  // namespace quibra::host::log
