#include "log/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <system_error>

namespace quibra::host::log {
namespace {

class UpperLevel final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& message, const std::tm&,
              spdlog::memory_buf_t& out) override {
    std::string_view name;
    switch (message.level) {
      case spdlog::level::trace:
        name = "TRACE";
        break;
      case spdlog::level::debug:
        name = "DEBUG";
        break;
      case spdlog::level::info:
        name = "INFO";
        break;
      case spdlog::level::warn:
        name = "WARN";
        break;
      default:
        name = "ERROR";
        break;
    }
    out.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<UpperLevel>();
  }
};

std::unique_ptr<spdlog::formatter> line_format() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<UpperLevel>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%*][%n] %v");
  return formatter;
}

}  // namespace

std::filesystem::path default_file(std::string_view identifier, std::string_view product) {
  std::filesystem::path state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    state = std::filesystem::temp_directory_path();
  }
  return state / identifier / "logs" / (std::string(product) + ".log");
}

Result<std::shared_ptr<Log>> Log::open(const Options& options) {
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  try {
    std::error_code error;
    std::filesystem::create_directories(options.file.parent_path(), error);
    if (error)
      return fail("cannot create log folder " + options.file.parent_path().string() + ": " +
                  error.message());
    if (options.to_stdout) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        options.file.string(), options.max_bytes, options.kept_files));
  } catch (const spdlog::spdlog_ex& e) {
    return fail(std::string("cannot open log: ") + e.what());
  }
  for (auto& sink : sinks) {
    sink->set_formatter(line_format());
    sink->set_level(spdlog::level::trace);
  }
  return std::shared_ptr<Log>(new Log(std::move(sinks)));
}

Log::Log(std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks) : sinks_(std::move(sinks)) {}

std::shared_ptr<spdlog::logger> Log::module(const std::string& name) {
  if (auto it = modules_.find(name); it != modules_.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(name, sinks_.begin(), sinks_.end());
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  modules_.emplace(name, logger);
  return logger;
}

void Log::flush() {
  for (auto& [name, logger] : modules_) logger->flush();
}

namespace {

std::string redact_parameters(std::string_view part) {
  std::string out;
  std::size_t start = 0;
  while (start <= part.size()) {
    std::size_t end = part.find('&', start);
    if (end == std::string_view::npos) end = part.size();
    const std::string_view item = part.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (!item.empty()) {
      if (equals == std::string_view::npos)
        out += "<redacted>";
      else
        out.append(item.substr(0, equals + 1)).append(item.size() > equals + 1 ? "<redacted>" : "");
    }
    if (end == part.size()) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string redact_url(std::string_view url) {
  const std::size_t hash = url.find('#');
  const std::string_view before_hash = url.substr(0, hash);
  const std::size_t question = before_hash.find('?');
  std::string out(before_hash.substr(0, question));
  if (question != std::string_view::npos)
    out += "?" + redact_parameters(before_hash.substr(question + 1));
  if (hash != std::string_view::npos) out += "#" + redact_parameters(url.substr(hash + 1));
  return out;
}

}  // namespace quibra::host::log
