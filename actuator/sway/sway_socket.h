#pragma once

// tapdeck's side of sway's IPC socket: "i3-ipc", the payload length and the
// message type as native 32-bit integers, then the JSON payload. Every
// exchange is bounded in time.

#include <cstdint>
#include <string>

namespace tapdeck {

inline constexpr std::uint32_t kSwayGetTree = 4;

// A connected socket to $SWAYSOCK, or -1.
int connect_sway_socket();
void close_sway_socket(int fd);
// Sends a message without payload and reads the reply of the same type.
bool ask_sway(int fd, std::uint32_t type, std::string* reply);

}  // namespace tapdeck
