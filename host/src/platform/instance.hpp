#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatcher.hpp"
#include "core/result.hpp"

namespace quibra::host::platform {

// One running host per user: later starts hand their URLs to it over a Unix socket
// in the user's runtime folder and end.
class Instance {
 public:
  using OnUrls = std::function<void(std::vector<std::string>)>;

  // "<XDG_RUNTIME_DIR>/<identifier>/instance"
  static std::filesystem::path default_socket(const std::string& identifier);

  // Null when the running instance took the URLs; an error when it refused them or could
  // not be reached; otherwise this process is the running instance.
  static Result<std::unique_ptr<Instance>> claim(const std::filesystem::path& socket,
                                                 const std::vector<std::string>& urls);

  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Requests are read on threads of their own, so a slow or stuck peer never holds up the
  // window; their URLs reach on_urls on the main loop through the dispatcher.
  void listen(Dispatcher::Poster main_loop, OnUrls on_urls);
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
