#include "platform/instance.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quibra::host::platform {
namespace {

constexpr std::size_t kMaxRequest = 64 * 1024;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

Result<sockaddr_un> address_of(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void set_timeout(int fd, int seconds) {
  timeval timeout{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool write_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the blank line that ends a request (or the peer closes).
std::string read_request(int fd) {
  std::string data;
  char buffer[4096];
  while (data.size() < kMaxRequest && data.find("\n\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace

std::filesystem::path Instance::default_socket(const std::string& identifier) {
  return std::filesystem::path(g_get_user_runtime_dir()) / identifier / "instance";
}

Result<std::unique_ptr<Instance>> Instance::claim(const std::filesystem::path& socket,
                                                  const std::vector<std::string>& urls) {
  auto address = address_of(socket);
  if (!address) return address.error();
  const auto folder = socket.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return fail("cannot create " + folder.string() + ": " + std::strerror(errno));

  for (int attempt = 0; attempt < 2; ++attempt) {
    // Someone listening: hand the URLs over.
    Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (client.fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    if (::connect(client.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      set_timeout(client.fd, 5);
      std::string request = "open\n";
      for (const auto& url : urls) request += url + "\n";
      request += "\n";
      char answer[3] = {};
      if (!write_all(client.fd, request) || ::recv(client.fd, answer, 2, MSG_WAITALL) != 2 ||
          std::string_view(answer, 2) != "ok")
        return fail("the running instance did not take the request");
      return std::unique_ptr<Instance>();
    }
    if (errno != ECONNREFUSED && errno != ENOENT)
      return fail("cannot reach the running instance: " + std::string(std::strerror(errno)));

    // Nobody: a stale socket file is removed and this process listens.
    ::unlink(socket.c_str());
    Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    const mode_t previous = ::umask(0077);
    const int bound =
        ::bind(server.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(previous);
    if (bound == 0 && ::listen(server.fd, 8) == 0)
      return std::unique_ptr<Instance>(new Instance(socket, server.release()));
    if (errno != EADDRINUSE)
      return fail("cannot listen on " + socket.string() + ": " + std::strerror(errno));
    // Another first start won the race: hand over to it.
  }
  return fail("cannot claim " + socket.string());
}

Instance::~Instance() {
  release();
}

void Instance::listen(OnUrls on_urls) {
  on_urls_ = std::move(on_urls);
  source_ = g_unix_fd_add(
      fd_, G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<Instance*>(self)->accept_one();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void Instance::accept_one() {
  Fd peer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  if (peer.fd < 0) return;
  // Only the same user may hand requests over.
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(peer.fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      credentials.uid != ::getuid())
    return;
  set_timeout(peer.fd, 2);
  const std::string request = read_request(peer.fd);
  if (!request.starts_with("open\n")) return;
  std::vector<std::string> urls;
  std::size_t start = 5;
  while (start < request.size()) {
    const std::size_t end = request.find('\n', start);
    if (end == std::string::npos || end == start) break;
    urls.push_back(request.substr(start, end - start));
    start = end + 1;
  }
  write_all(peer.fd, "ok");
  if (on_urls_) on_urls_(std::move(urls));
}

void Instance::release() {
  if (source_) g_source_remove(std::exchange(source_, 0));
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
    ::unlink(socket_.c_str());
  }
}

}  // namespace quibra::host::platform
