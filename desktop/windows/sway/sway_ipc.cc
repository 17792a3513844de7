/*
 * Frames requests, writes them to a non-blocking Unix socket and gathers the reply across as many
 * calls as it takes. send() marks a request as awaited; receive() then adds to incoming_ until
 * header and payload are whole, and keeps the partial bytes when time runs out. Failures after
 * connecting go through disconnect(), which also drops the partial reply and the awaited mark.
 * drain() bypasses that buffer and discards what it reads.
 */
#include "windows/sway/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace desktop {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
// A request is a few bytes: a socket that takes none of them for this long is stuck.
constexpr int kWriteTimeoutMs = 500;
// A tree of thousands of windows is a few megabytes; more is not a reply.
constexpr std::uint32_t kLargestReply = 64u << 20;
// A window tree of a few windows comes whole in one read of this size.
constexpr std::size_t kFirstRead = 16384;

// The limit holds for one wait, not for a whole message, and an interrupted poll starts it afresh.
bool wait_for(int fd, short events) {
  pollfd entry{fd, events, 0};
  int ready = 0;
  do {
    ready = poll(&entry, 1, kWriteTimeoutMs);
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
  // The integers start at offset 6, unaligned for 32 bits, so they are copied out rather than read
  // through a cast pointer.
  std::memcpy(payload_size, header.data() + kMagic.size(), sizeof *payload_size);
  std::memcpy(type, header.data() + kMagic.size() + 4, sizeof *type);
  return true;
}

bool SwayIpc::connect(const char* socket_path) {
  disconnect();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since strcpy also writes the terminating null.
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
  awaiting_ = false;
  // Half a reply left here would be taken for the start of the next connection's first one.
  incoming_.clear();
}

bool SwayIpc::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed socket would raise SIGPIPE, which by default ends
    // the process.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno != EINTR && (errno != EAGAIN || !wait_for(fd_, POLLOUT))) {
      return false;
    }
  }
  return true;
}

SwayReceipt SwayIpc::lose() {
  disconnect();
  return SwayReceipt::lost;
}

bool SwayIpc::send(std::uint32_t type, std::string_view payload) {
  if (fd_ < 0) return false;
  std::string message = encode_sway_header(static_cast<std::uint32_t>(payload.size()), type);
  message.append(payload);
  if (!write_all(message)) {
    disconnect();
    return false;
  }
  awaiting_ = true;
  return true;
}

// complete when bytes came or are there to read.
SwayReceipt SwayIpc::read_some(std::size_t most, int wait_ms) {
  const std::size_t before = incoming_.size();
  incoming_.resize(before + most);
  const ssize_t got = recv(fd_, incoming_.data() + before, most, 0);
  // Cuts the buffer back to the bytes that came, none on an error, so an earlier part of the reply
  // stays intact.
  incoming_.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
  if (got > 0 || (got < 0 && errno == EINTR)) return SwayReceipt::complete;
  if (got == 0 || errno != EAGAIN) return lose();
  if (wait_ms <= 0) return SwayReceipt::waiting;
  pollfd entry{fd_, POLLIN, 0};
  const int ready = poll(&entry, 1, wait_ms);
  // A failed poll counts as complete too: the caller then reads again, with the time left worked
  // out anew.
  return ready != 0 ? SwayReceipt::complete : SwayReceipt::waiting;
}

SwayReceipt SwayIpc::receive(std::uint32_t type, std::string* reply, int wait_ms) {
  // Calling this with no request outstanding drops the connection.
  if (fd_ < 0 || !awaiting_) return lose();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    std::uint32_t size = 0, reply_type = 0;
    std::size_t whole = 0;
    if (incoming_.size() >= kSwayHeaderSize) {
      if (!decode_sway_header(std::string_view(incoming_).substr(0, kSwayHeaderSize), &size,
                              &reply_type) ||
          reply_type != type || size > kLargestReply) {
        return lose();
      }
      // For a payload of 20000 bytes whole is 20014; after a first read of 16384 the next asks for
      // just the missing 3630.
      whole = kSwayHeaderSize + size;
      // Only one reply is expected at a time, so bytes beyond it mean the framing is broken.
      if (incoming_.size() > whole) return lose();
      if (incoming_.size() == whole) break;
    }
    // The header first, with as much of a small reply as came along.
    const std::size_t most = whole ? whole - incoming_.size() : kFirstRead;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Once the deadline has passed the wait is 0, which still takes bytes that have already
    // arrived.
    const SwayReceipt read =
        read_some(most, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    // On waiting, incoming_ and awaiting_ stay as they are, so the next call resumes this reply.
    if (read != SwayReceipt::complete) return read;
  }
  reply->assign(incoming_, kSwayHeaderSize);
  incoming_.clear();
  awaiting_ = false;
  return SwayReceipt::complete;
}

SwayReceipt SwayIpc::drain() {
  if (fd_ < 0) return SwayReceipt::lost;
  char scratch[16384];
  bool arrived = false;
  for (;;) {
    const ssize_t got = recv(fd_, scratch, sizeof scratch, 0);
    if (got > 0) {
      arrived = true;
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // A closed socket is reported as lost even if bytes were read just before.
      return lose();
    } else if (errno == EAGAIN) {
      return arrived ? SwayReceipt::complete : SwayReceipt::waiting;
    }
  }
}

}  // namespace desktop
