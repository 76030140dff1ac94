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
  bool to_file = true;  // false: the file is opened later by open_file()
};

// Longer messages are cut, so one record can never outgrow a log file.
inline constexpr std::size_t kMaxMessageBytes = 4000;

// "<XDG_STATE_HOME or ~/.local/state>/<identifier>/logs/<product>.log"
std::filesystem::path default_file(std::string_view identifier, std::string_view product);

// One set of sinks shared by a logger per module, so each line names its module.
class Log {
 public:
  static Result<std::shared_ptr<Log>> open(const Options& options);

  std::shared_ptr<spdlog::logger> module(const std::string& name);
  // Adds the file to every module: only the instance that keeps running writes to it.
  Status open_file();
  void flush();

 private:
  Log(Options options, std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks);

  Options options_;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> modules_;
};

// The URL with every query and fragment parameter value, any user-info, the path of a
// quibra: URL other than its callback path, and mail and telephone addresses replaced, so
// codes, tokens and personal addresses never reach the log.
std::string redact_url(std::string_view url);

// The message as one line: control characters written as escapes, and cut to
// kMaxMessageBytes.
std::string one_line(std::string_view message);

}  // namespace quibra::host::log
