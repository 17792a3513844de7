#pragma once

// The client of sway's IPC socket (the i3-ipc framing: "i3-ipc", then the
// payload length and the message type as native 32-bit integers, then the
// JSON payload). No call waits longer than it is told: a reply that has not
// come whole is read on at the next call, so a compositor that is stopped
// for a while is waited for without blocking its follower, and only a
// closed socket counts as lost.

#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

inline constexpr std::uint32_t kSwayGetTree = 4;
inline constexpr std::uint32_t kSwaySubscribe = 2;
inline constexpr std::size_t kSwayHeaderSize = 14;

// The header of a message with this payload size and type.
std::string encode_sway_header(std::uint32_t payload_size, std::uint32_t type);
// Reads a header; false when the magic is wrong.
bool decode_sway_header(std::string_view header, std::uint32_t* payload_size, std::uint32_t* type);

enum class SwayReceipt {
  complete,  // the reply is whole (or, for drain, something arrived)
  waiting,   // nothing more within the time given; asked on at the next call
  lost,      // the socket closed or sway broke the framing: disconnected
};

class SwayIpc {
 public:
  SwayIpc() = default;
  ~SwayIpc() { disconnect(); }
  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool connect(const char* socket_path);
  void disconnect();

  // Sends one request; false, and disconnected, when it cannot be written.
  bool send(std::uint32_t type, std::string_view payload);
  // Whether a request sent has not been answered yet.
  bool awaiting() const { return awaiting_; }
  // Reads the reply to the request sent, waiting up to `wait_ms` for it, into
  // *reply (the buffer is reused).
  SwayReceipt receive(std::uint32_t type, std::string* reply, int wait_ms);
  // Reads and drops whatever has arrived without waiting: the events sway
  // sends a subscriber. complete when anything came.
  SwayReceipt drain();

 private:
  bool write_all(std::string_view bytes);
  // One read of what is there into incoming_; waiting when nothing came in time.
  SwayReceipt read_some(std::size_t most, int wait_ms);
  SwayReceipt lose();

  int fd_ = -1;
  bool awaiting_ = false;
  std::string incoming_;  // the reply read so far
};

}  // namespace desktop
