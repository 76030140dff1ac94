#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::host::bridge {

using Json = nlohmann::json;

// The answer to one command call; answered once, later calls are ignored, so a
// handler may keep a copy and answer from a callback.
class Reply {
 public:
  using Sink = std::function<void(Result<Json>)>;
  explicit Reply(Sink sink);

  void ok(Json value = nullptr) const;
  void fail(std::string message) const;
  void answer(Result<Json> result) const;

 private:
  struct State {
    std::mutex mutex;
    Sink sink;
    // A call whose every copy of its reply is gone still gets an answer.
    ~State() {
      if (sink) sink(quibra::host::fail("command ended without an answer"));
    }
  };
  std::shared_ptr<State> state_;
};

struct Call {
  std::string name;
  Json args = Json::object();
  std::string window;  // label of the calling window
  std::string origin;  // "app://main"
};

using Handler = std::function<void(const Call&, const Reply&)>;

// Every command the installed facilities know, granted or not.
class Registry {
 public:
  void add(std::string name, Handler handler);
  // Known to the host but granted to no window, so the access table refuses it.
  void add_known(std::string name);
  const Handler* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

// The facilities' commands granted to the main window, by facility.
struct CommandGroup {
  std::string_view facility;
  std::vector<std::string_view> commands;
};
const std::vector<CommandGroup>& granted_groups();
std::string command_name(std::string_view facility, std::string_view command);

// Which commands a window's pages may call, and from which origins.
class AccessTable {
 public:
  AccessTable(std::set<std::string, std::less<>> granted, std::string window,
              std::vector<std::string> origins);

  // The main window's grants.
  static AccessTable standard(std::vector<std::string> origins);

  bool allows(std::string_view name, std::string_view window, std::string_view origin) const;
  const std::set<std::string, std::less<>>& granted() const { return granted_; }

 private:
  std::set<std::string, std::less<>> granted_;
  std::string window_;
  std::vector<std::string> origins_;
};

// Name lookup, then the access table, then the command itself.
void dispatch(const Registry& registry, const AccessTable& access, const Call& call,
              const Reply& reply);

// Page subscriptions to host events; cleared whenever the page is replaced.
class Events {
 public:
  struct Delivery {
    std::uint64_t handler;  // page callback id
    Json message;           // {event, id, payload}
  };

  std::uint64_t listen(std::string event, std::uint64_t handler);
  void unlisten(std::string_view event, std::uint64_t id);
  std::vector<Delivery> emit(std::string_view event, const Json& payload) const;
  void clear();

 private:
  struct Listener {
    std::string event;
    std::uint64_t handler;
  };
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

// Host side of a page Channel: numbered messages so the page can order them.
class Channel {
 public:
  using Send = std::function<void(std::uint64_t callback, Json message)>;
  Channel(std::uint64_t id, Send send) : id_(id), send_(std::move(send)) {}

  // A Channel argument as the page script serialises it, or an error.
  static Result<Channel> from_arg(const Json& value, Send send);

  void send(Json message);
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
  std::uint64_t next_index_ = 0;
  Send send_;
};

// The name as refusal texts show it: control characters (a NUL too) as \u escapes, so the
// text reaches the page whole.
std::string printable(std::string_view name);

// A non-negative integer id (callback, subscription, channel) out of a JSON value.
std::optional<std::uint64_t> id_of(const Json& value);

// "scheme://host[:port]" of an address, empty when it has none.
std::string origin_of(std::string_view uri);

}  // namespace quibra::host::bridge
