/*
 * Gets the peer's pid from the socket's credentials, then cuts the start time out of that
 * process's stat line and joins the two. An unreadable start travels as an empty string and costs
 * only the suffix, while a missing pid empties the whole result.
 */
#include "windows/socket_peer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace desktop {
namespace {

// Field 22 of /proc/<pid>/stat, counted after the command name, which may
// hold spaces and parentheses of its own.
std::string start_time_of(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[1024];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got <= 0) return {};
  std::string_view stat(buffer, static_cast<std::size_t>(got));
  // The last parenthesis ends the name: in "7 (a) b) S 1" the first one would cut it short.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return {};
  stat.remove_prefix(name_end + 1);
  // Counting begins at 3 because pid and name, fields 1 and 2, are already cut off.
  for (int field = 3; field <= 22; ++field) {
    const std::size_t start = stat.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    stat.remove_prefix(start);
    const std::string_view value = stat.substr(0, stat.find(' '));
    if (field == 22) return std::string(value);
    stat.remove_prefix(value.size());
  }
  return {};
}

}  // namespace

std::string socket_peer_run(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
    return {};
  }
  const std::string started = start_time_of(peer.pid);
  return std::to_string(peer.pid) + (started.empty() ? "" : "." + started);
}

}  // namespace desktop
