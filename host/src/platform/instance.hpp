#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.hpp"
#include "core/result.hpp"
#include "handoff/handoff.hpp"

namespace quibra::host::platform {

// One running host per user: later starts hand their requests (URLs, the record flag) to it
// over a Unix socket in the user's runtime folder and end.
class Instance {
 public:
  using OnRequest = std::function<void(handoff::Request)>;

  // "<XDG_RUNTIME_DIR>/<identifier>/instance"
  static std::filesystem::path default_socket(const std::string& identifier);

  // Null when the running instance took the request; an error when it refused it or could
  // not be reached; otherwise this process is the running instance.
  static Result<std::unique_ptr<Instance>> claim(const std::filesystem::path& socket,
                                                 const handoff::Request& request);

  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Requests are read on threads of their own, so a slow or stuck peer never holds up the
  // window; each reaches on_request on the main loop through the dispatcher.
  void listen(Dispatcher::Poster main_loop, OnRequest on_request);
  // Stops listening and removes the socket, so a successor can claim it.
  void release();

  struct Shared;

 private:
  Instance(std::filesystem::path socket, int fd);

  std::filesystem::path socket_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quibra::host::platform
