/*
 * Talks to sway over the Unix socket named by SWAYSOCK, one request and one reply at a time. The
 * descriptor is nonblocking, so send_all and receive_all try the call first and wait in poll only
 * when the kernel reports EAGAIN. ask_sway builds on both and hands back the payload alone. The
 * caller owns the descriptor from connect_sway_socket and gives it to close_sway_socket.
 */
#include "sway/sway_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tapdeck {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::size_t kHeaderSize = 14;
constexpr int kTimeoutMs = 500;
constexpr std::uint32_t kLargestReply = 64u << 20;

bool wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = poll(&entry, 1, kTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  // Zero means the time ran out. An error or hangup also counts as ready; the next send or recv
  // then reports it.
  return ready > 0;
}

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE, which ends the process
    // by default.
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno != EINTR && (errno != EAGAIN || !wait_for(fd, POLLOUT))) {
      return false;
    }
  }
  return true;
}

bool receive_all(int fd, char* out, std::size_t size) {
  while (size > 0) {
    ssize_t got = recv(fd, out, size, 0);
    if (got > 0) {
      out += got;
      size -= static_cast<std::size_t>(got);
    } else if (got == 0 || (errno != EINTR && (errno != EAGAIN || !wait_for(fd, POLLIN)))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int connect_sway_socket() {
  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, since strcpy also writes the terminating null.
  if (path == nullptr || std::strlen(path) >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void close_sway_socket(int fd) {
  if (fd >= 0) close(fd);
}

bool ask_sway(int fd, std::uint32_t type, std::string* reply) {
  char header[kHeaderSize];
  std::memcpy(header, kMagic.data(), kMagic.size());
  const std::uint32_t no_payload = 0;
  std::memcpy(header + 6, &no_payload, 4);
  std::memcpy(header + 10, &type, 4);
  if (!send_all(fd, header, sizeof header) || !receive_all(fd, header, sizeof header)) {
    return false;
  }
  std::uint32_t size = 0, reply_type = 0;
  std::memcpy(&size, header + 6, 4);
  std::memcpy(&reply_type, header + 10, 4);
  // Checked before the resize, so a corrupt length cannot demand up to 4 GiB.
  if (std::string_view(header, kMagic.size()) != kMagic || reply_type != type ||
      size > kLargestReply) {
    return false;
  }
  reply->resize(size);
  return receive_all(fd, reply->data(), size);
}

}  // namespace tapdeck
