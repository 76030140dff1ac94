/*
 * Lets one process listen on a socket while later starts pass their requests to it. claim() first
 * tries to connect: on success it sends the request and returns null, otherwise it binds the
 * socket and returns an Instance holding the listening descriptor. listen() then starts an
 * acceptor thread, which gives each admitted peer a detached reader thread; a complete request is
 * answered there and then posted to the main loop. The threads work on the Shared block and on
 * copied descriptors, not on the Instance, so release() can stop the acceptor and leave running
 * readers to finish.
 */
#include "platform/instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace quibra::host::platform {

using Clock = std::chrono::steady_clock;

// Held through shared_ptr by the Instance, the acceptor, the readers and the posted jobs, so it
// lives until the last of them is done. The first two fields are set before the acceptor starts;
// the other two change across threads and are atomic.
struct Instance::Shared {
  Dispatcher::Poster main_loop;
  OnRequest on_request;
  std::atomic<bool> open{true};
  std::atomic<int> readers{0};
};

namespace {

// A peer gets this long to send its whole request, however it spaces its bytes.
constexpr auto kRequestDeadline = std::chrono::seconds(3);
// A second start waits this long for the running instance's answer.
constexpr auto kAnswerDeadline = std::chrono::seconds(10);
// Peers beyond this number are closed without an answer, which bounds the threads a burst of
// connections can start.
constexpr int kMaxReaders = 16;

// Closes its descriptor at the end of the scope, so early returns leak nothing. After release() it
// holds -1 and closes nothing.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// The size check uses >= to keep a byte for the terminating zero: with a sun_path of 108 bytes, a
// path of 107 fits and one of 108 is refused rather than cut short.
Result<sockaddr_un> address_of(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Waits for the descriptor until the deadline; false when it passed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // The time left is worked out again on each round, so a signal that interrupts poll() does not
    // extend the deadline. Less than a millisecond left rounds down to 0 and counts as passed.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd item{fd, events, 0};
    const int n = ::poll(&item, 1, static_cast<int>(left.count()));
    // Also true on hangup or error; the caller's next recv() or send() then reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool write_all(int fd, std::string_view data, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. MSG_DONTWAIT keeps a full buffer from blocking past the deadline. A send may be
    // partial: after 10 of 25 bytes, the next starts at offset 10.
    const ssize_t n =
        ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads one request from a peer of the same user and answers it.
void serve_peer(int raw, std::shared_ptr<Instance::Shared> shared) {
  Fd peer(raw);
  const auto deadline = Clock::now() + kRequestDeadline;
  handoff::RequestReader reader;
  char buffer[16384];
  // One deadline covers the whole loop, so sending a byte at a time gains a peer nothing. Leaving
  // while the state is still "more" becomes the "incomplete request" answer below.
  while (reader.state() == handoff::RequestReader::State::more) {
    if (!wait_for(peer.fd, POLLIN, deadline)) break;
    const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reader.feed({buffer, static_cast<std::size_t>(n)});
  }
  Status answer = ok();
  if (reader.state() == handoff::RequestReader::State::refused)
    answer = fail(reader.refusal());
  else if (reader.state() == handoff::RequestReader::State::more)
    answer = fail("incomplete request");
  else if (!shared->open)
    answer = fail("the running instance is ending");
  // The result is ignored: an accepted request is still carried out when its sender is gone before
  // the answer arrives.
  write_all(peer.fd, handoff::encode_answer(answer), Clock::now() + kRequestDeadline);
  // Closing with the peer's late bytes unread would reset the connection and could lose the
  // answer on its way: end our side, and read what still comes for a moment.
  ::shutdown(peer.fd, SHUT_WR);
  const auto linger = Clock::now() + std::chrono::milliseconds(500);
  while (wait_for(peer.fd, POLLIN, linger)) {
    const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
  }
  if (answer)
    shared->main_loop.post([shared, request = reader.request()]() mutable {
      // Checked again because release() may have run between the answer and this job's turn on the
      // main loop.
      if (shared->open && shared->on_request) shared->on_request(std::move(request));
    });
}

Status hand_over(int fd, const handoff::Request& request) {
  auto encoded = handoff::encode_request(request);
  if (!encoded) return encoded.error();
  // One deadline for sending and waiting. The other side allows 3 s to read and 3 s to write its
  // answer, so once a reader has the connection, 10 s leaves room for both.
  const auto deadline = Clock::now() + kAnswerDeadline;
  if (!write_all(fd, *encoded, deadline)) return fail("the running instance did not listen");
  std::string answer;
  char buffer[512];
  for (;;) {
    // Decoding is tried after each piece received, so an answer split over several reads is put
    // together first. It returns as soon as the answer is complete, without waiting for the peer
    // to close.
    if (auto status = handoff::decode_answer(answer)) return *status;
    if (!wait_for(fd, POLLIN, deadline)) return fail("the running instance did not answer");
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return fail("the running instance did not answer");
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::filesystem::path Instance::default_socket(const std::string& identifier) {
  return std::filesystem::path(g_get_user_runtime_dir()) / identifier / "instance";
}

Instance::Instance(std::filesystem::path socket, int fd) : socket_(std::move(socket)), fd_(fd) {}

Result<std::unique_ptr<Instance>> Instance::claim(const std::filesystem::path& socket,
                                                  const handoff::Request& request) {
  auto address = address_of(socket);
  if (!address) return address.error();
  const auto folder = socket.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return fail("cannot create " + folder.string() + ": " + std::strerror(errno));

  // The second round is for a lost race: when bind() finds the address taken, the loop goes back
  // to connect() and hands the request to the winner.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Someone listening: hand the request over.
    Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (client.fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    if (::connect(client.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      if (auto status = hand_over(client.fd, request); !status)
        return fail("the running instance did not take the request: " + status.error().message);
      return std::unique_ptr<Instance>();
    }
    // ENOENT means there is no socket file, ECONNREFUSED that a file exists but nobody listens on
    // it. Other errors say nothing of the kind, so the file is left alone.
    if (errno != ECONNREFUSED && errno != ENOENT)
      return fail("cannot reach the running instance: " + std::string(std::strerror(errno)));

    // Nobody: a stale socket file is removed and this process listens.
    ::unlink(socket.c_str());
    // Non-blocking, so that accept4() cannot hang when a peer leaves between poll() and the
    // accept.
    Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    // The mask makes bind() create the socket file without rights for group and others. It applies
    // to the whole process, so it is put back right after.
    const mode_t previous = ::umask(0077);
    const int bound =
        ::bind(server.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(previous);
    // From here on connections succeed and wait in the queue until listen() starts the acceptor. A
    // peer left there gives up after kAnswerDeadline.
    if (bound == 0 && ::listen(server.fd, 16) == 0)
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

void Instance::listen(Dispatcher::Poster main_loop, OnRequest on_request) {
  // Does nothing after release() or when the acceptor already runs.
  if (fd_ < 0 || acceptor_.joinable()) return;
  shared_ = std::make_shared<Shared>();
  shared_->main_loop = std::move(main_loop);
  shared_->on_request = std::move(on_request);
  // The pipe is how release() wakes the acceptor from its endless poll(); without it the thread
  // could not be joined, so none is started.
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  acceptor_ = std::thread([fd = fd_, wake = wake_[0], shared = shared_] {
    for (;;) {
      pollfd items[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(items, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the socket, so a release wins over a peer that is already waiting.
      if (items[1].revents) return;
      const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      // Only the same user may hand requests over.
      ucred credentials{};
      socklen_t length = sizeof credentials;
      if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
          credentials.uid != ::getuid() || shared->readers >= kMaxReaders) {
        ::close(peer);
        continue;
      }
      // Counted before the thread starts, so the next check sees it. Only this thread adds to the
      // counter, so check and increment cannot overshoot the limit.
      ++shared->readers;
      std::thread([peer, shared] {
        serve_peer(peer, shared);
        --shared->readers;
      }).detach();
    }
  });
}

// The order matters: first readers are told to refuse, then the acceptor is woken and joined, and
// only then are the descriptors closed, so it never polls a number that was closed or reused. A
// second call finds everything at -1 and does nothing, which lets the destructor follow an
// explicit release.
void Instance::release() {
  if (shared_) shared_->open = false;
  if (acceptor_.joinable()) {
    const char wake = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &wake, 1);
    acceptor_.join();
  }
  for (int& end : wake_)
    if (end >= 0) ::close(std::exchange(end, -1));
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
    ::unlink(socket_.c_str());
  }
}

}  // namespace quibra::host::platform
