#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quibra::host::platform {

// One running host per user: later starts hand their URLs to it over a Unix socket
// in the user's runtime folder and end.
class Instance {
 public:
  using OnUrls = std::function<void(std::vector<std::string>)>;

  // "<XDG_RUNTIME_DIR>/<identifier>/instance"
  static std::filesystem::path default_socket(const std::string& identifier);

  // Null when another instance took the URLs; otherwise this process now listens.
  static Result<std::unique_ptr<Instance>> claim(const std::filesystem::path& socket,
                                                 const std::vector<std::string>& urls);

  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Requests are read on the main loop once it runs.
  void listen(OnUrls on_urls);
  // Stops listening and removes the socket, so a successor can claim it.
  void release();

 private:
  Instance(std::filesystem::path socket, int fd) : socket_(std::move(socket)), fd_(fd) {}
  void accept_one();

  std::filesystem::path socket_;
  int fd_ = -1;
  unsigned source_ = 0;
  OnUrls on_urls_;
};

}  // namespace quibra::host::platform
