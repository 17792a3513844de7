#include "windows/socket_peer.h"

#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace desktop {
namespace {

// Field 22 of /proc/<pid>/stat, counted after the command name, which may
// hold spaces and parentheses of its own.
std::string start_time_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return field;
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
