/*
 * Builds the host's log from spdlog sinks shared by named loggers, and provides the text filters
 * that keep records to one line and strip private parts from URLs. Log::open() creates the stdout
 * sink and, if asked, the file sink; module() then hands out loggers over the current sinks.
 * open_file() may come later, and also reaches loggers that already exist. Each sink's formatter
 * passes messages through one_line() by itself, but redact_url() acts only where a caller uses it.
 */
#include "log/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/text.hpp"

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
      // Critical records land here as well and read as ERROR.
      default:
        name = "ERROR";
        break;
    }
    out.append(name.data(), name.data() + name.size());
  }
  // spdlog clones a formatter together with its custom flags, so each flag class must be able to
  // copy itself.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<UpperLevel>();
  }
};

// The message through one_line(), so no caller can start a line of its own.
class OneLine final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& message, const std::tm&,
              spdlog::memory_buf_t& out) override {
    const std::string line = one_line({message.payload.data(), message.payload.size()});
    out.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<OneLine>();
  }
};

// Each call builds a new formatter because a sink owns the one it gets. The flags are added before
// set_pattern(), which compiles the pattern and has to know '*' and '~' by then.
std::unique_ptr<spdlog::formatter> line_format() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<UpperLevel>('*').add_flag<OneLine>('~').set_pattern(
      "[%Y-%m-%d][%H:%M:%S][%*][%n] %~");
  return formatter;
}

// An existing folder is not an error, and its mode is replaced too, so one with looser permissions
// ends up as 0700. On failure the reason is left in error.
bool make_private_folder(const std::filesystem::path& folder, std::error_code& error) {
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  return !error;
}

}  // namespace

// A relative XDG_STATE_HOME is ignored, as the XDG specification asks. With HOME=/home/u,
// identifier "app" and product "p", the result is /home/u/.local/state/app/logs/p.log.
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

// If the file cannot be opened, the caller gets the error and no log at all, even when stdout
// would have worked.
Result<std::shared_ptr<Log>> Log::open(const Options& options) {
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  if (options.to_stdout) {
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    sinks.back()->set_formatter(line_format());
    sinks.back()->set_level(spdlog::level::trace);
  }
  // The constructor is private, so make_shared could not reach it.
  std::shared_ptr<Log> log(new Log(options, std::move(sinks)));
  if (options.to_file)
    if (auto opened = log->open_file(); !opened) return opened.error();
  return log;
}

Log::Log(Options options, std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks)
    : options_(std::move(options)), sinks_(std::move(sinks)) {}

// Call it once: each call adds another file sink, and every record would then be written twice.
// Records logged before it are not copied into the file.
Status Log::open_file() {
  // The records name pages, commands and addresses the user visited: the owner's only.
  // The logs folder and the application's folder above it are both ours.
  std::error_code error;
  const auto folder = options_.file.parent_path();
  // The parent folder is tightened only in the layout default_file() produces, where the last
  // folder is "logs".
  if (!make_private_folder(folder, error) ||
      (folder.has_parent_path() && folder.filename() == "logs" &&
       !make_private_folder(folder.parent_path(), error)))
    return fail("cannot create log folder " + folder.string() + ": " + error.message());
  std::shared_ptr<spdlog::sinks::sink> file;
  try {
    spdlog::file_event_handlers handlers;
    // Runs at each open, including the new file after a rotation, so that every log file gets mode
    // 0600 and not just the first.
    handlers.after_open = [](const spdlog::filename_t&, std::FILE* stream) {
      ::fchmod(::fileno(stream), S_IRUSR | S_IWUSR);
    };
    // The kept files come on top of the current one: with the defaults, three old files and the
    // live one, about 160,000 bytes in all. The false means that a start continues the current
    // file instead of rotating it.
    file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        options_.file.string(), options_.max_bytes, options_.kept_files, false, handlers);
  } catch (const spdlog::spdlog_ex& e) {
    // spdlog reports a failed open by throwing; here it becomes an ordinary Status.
    return fail(std::string("cannot open log: ") + e.what());
  }
  file->set_formatter(line_format());
  file->set_level(spdlog::level::trace);
  sinks_.push_back(file);
  // Loggers copied the sink list when they were made, so adding to sinks_ alone would reach only
  // later modules. spdlog does not lock a logger's sink list, so no other thread may be logging
  // through these loggers now.
  for (auto& [name, logger] : modules_) logger->sinks().push_back(file);
  return ok();
}

// The same name gives the same logger. The map has no lock, so calls must not overlap with each
// other or with open_file().
std::shared_ptr<spdlog::logger> Log::module(const std::string& name) {
  if (auto it = modules_.find(name); it != modules_.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(name, sinks_.begin(), sinks_.end());
  logger->set_level(spdlog::level::trace);
  // Flushing after every record keeps the last lines when the process crashes.
  logger->flush_on(spdlog::level::trace);
  modules_.emplace(name, logger);
  return logger;
}

void Log::flush() {
  for (auto& [name, logger] : modules_) logger->flush();
}

namespace {

// Keeps names and separators but hides values: "a=1&b=&c" becomes "a=<redacted>&b=&<redacted>". An
// item without "=" is hidden whole, since it may itself be a bare token.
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
    // Stops after the last item. A trailing "&" still gets one more pass with an empty item, so it
    // survives in the output.
    if (end == part.size()) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

// Scheme, user-info and path of an address without its query and fragment.
std::string redact_location(std::string_view location) {
  const std::size_t colon = location.find(':');
  if (colon == std::string_view::npos) return std::string(location);
  const std::string scheme = lower_ascii(location.substr(0, colon));
  if (scheme == "mailto" || scheme == "tel")
    return std::string(location.substr(0, colon + 1)) + "<redacted>";
  // Addresses such as about:blank have no authority to split and are kept as they are.
  if (location.substr(colon + 1, 2) != "//") return std::string(location);
  const std::size_t authority = colon + 3;
  const std::size_t path = std::min(location.find('/', authority), location.size());
  std::string out(location.substr(0, authority));
  std::string_view host = location.substr(authority, path - authority);
  // Searches from the right because user-info may itself contain "@": "a@b@host" becomes
  // "<redacted>@host".
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    out += "<redacted>@";
    host.remove_prefix(at + 1);
  }
  out += host;
  const std::string_view rest = location.substr(path);
  // Our own scheme carries nothing but the callback in its path; anything else there may be
  // a code.
  if (scheme == "quibra" && !rest.empty() && rest != "/" && lower_ascii(rest) != "/callback" &&
      lower_ascii(rest) != "/callback/")
    out += "/<redacted>";
  else
    out += rest;
  return out;
}

}  // namespace

// The limit applies before escaping, so the result can be longer than kMaxMessageBytes. If byte
// 4000 of a 5000-byte message is the second byte of a character, the cut moves back to 3999 and
// the note says 1001 more bytes were cut.
std::string one_line(std::string_view message) {
  std::string_view kept = message.substr(0, kMaxMessageBytes);
  // Never cut inside a UTF-8 sequence.
  if (kept.size() < message.size())
    while (!kept.empty() && (static_cast<unsigned char>(message[kept.size()]) & 0xC0) == 0x80)
      kept.remove_suffix(1);
  // Line breaks and tabs as their usual escapes, any other control character as \xNN.
  std::string out;
  for (const char c : kept) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += escape_bytes(std::string_view(&c, 1), is_control, "\\x%02X");
  }
  if (kept.size() < message.size())
    out.append(" [")
        .append(std::to_string(message.size() - kept.size()))
        .append(" more bytes cut]");
  return out;
}

std::string redact_url(std::string_view url) {
  const std::size_t hash = url.find('#');
  const std::string_view before_hash = url.substr(0, hash);
  const std::size_t question = before_hash.find('?');
  std::string out = redact_location(before_hash.substr(0, question));
  if (question != std::string_view::npos)
    out.append("?").append(redact_parameters(before_hash.substr(question + 1)));
  if (hash != std::string_view::npos)
    out.append("#").append(redact_parameters(url.substr(hash + 1)));
  return out;
}

}  // namespace quibra::host::log
