#pragma once

// The client of sway's IPC socket (the i3-ipc framing: "i3-ipc", then the
// payload length and the message type as native 32-bit integers, then the
// JSON payload). Every exchange is bounded in time: a compositor that stops
// answering fails the request and the connection is dropped.

#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

inline constexpr std::uint32_t kSwayGetTree = 4;
inline constexpr std::size_t kSwayHeaderSize = 14;

// The header of a message with this payload size and type.
std::string encode_sway_header(std::uint32_t payload_size, std::uint32_t type);
// Reads a header; false when the magic is wrong.
bool decode_sway_header(std::string_view header, std::uint32_t* payload_size, std::uint32_t* type);

class SwayIpc {
 public:
  SwayIpc() = default;
  ~SwayIpc() { disconnect(); }
  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool connect(const char* socket_path);
  void disconnect();
  // Sends one message and reads the reply of the same type into *reply (the
  // buffer is reused). False, and disconnected, on any failure.
  bool request(std::uint32_t type, std::string_view payload, std::string* reply);

 private:
  bool write_all(std::string_view bytes);
  bool read_exactly(char* out, std::size_t size);

  int fd_ = -1;
};

}  // namespace desktop
