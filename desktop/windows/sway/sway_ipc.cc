#include "windows/sway/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace desktop {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr int kTimeoutMs = 500;
// A tree of thousands of windows is a few megabytes; more is not a reply.
constexpr std::uint32_t kLargestReply = 64u << 20;

bool wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = poll(&entry, 1, kTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

std::string encode_sway_header(std::uint32_t payload_size, std::uint32_t type) {
  std::string header(kMagic);
  header.append(reinterpret_cast<const char*>(&payload_size), sizeof payload_size);
  header.append(reinterpret_cast<const char*>(&type), sizeof type);
  return header;
}

bool decode_sway_header(std::string_view header, std::uint32_t* payload_size, std::uint32_t* type) {
  if (header.size() != kSwayHeaderSize || header.substr(0, kMagic.size()) != kMagic) return false;
  std::memcpy(payload_size, header.data() + kMagic.size(), sizeof *payload_size);
  std::memcpy(type, header.data() + kMagic.size() + 4, sizeof *type);
  return true;
}

bool SwayIpc::connect(const char* socket_path) {
  disconnect();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path == nullptr || std::strlen(socket_path) >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, socket_path);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    disconnect();
    return false;
  }
  return true;
}

void SwayIpc::disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool SwayIpc::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno != EINTR && (errno != EAGAIN || !wait_for(fd_, POLLOUT))) {
      return false;
    }
  }
  return true;
}

bool SwayIpc::read_exactly(char* out, std::size_t size) {
  while (size > 0) {
    ssize_t got = recv(fd_, out, size, 0);
    if (got > 0) {
      out += got;
      size -= static_cast<std::size_t>(got);
    } else if (got == 0 || (errno != EINTR && (errno != EAGAIN || !wait_for(fd_, POLLIN)))) {
      return false;
    }
  }
  return true;
}

bool SwayIpc::request(std::uint32_t type, std::string_view payload, std::string* reply) {
  if (fd_ < 0) return false;
  std::string message = encode_sway_header(static_cast<std::uint32_t>(payload.size()), type);
  message.append(payload);
  char header[kSwayHeaderSize];
  std::uint32_t size = 0, reply_type = 0;
  bool ok = write_all(message) && read_exactly(header, sizeof header) &&
            decode_sway_header(std::string_view(header, sizeof header), &size, &reply_type) &&
            reply_type == type && size <= kLargestReply;
  if (ok) {
    reply->resize(size);
    ok = read_exactly(reply->data(), size);
  }
  if (!ok) disconnect();
  return ok;
}

}  // namespace desktop
