#include "windows/socket_peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace desktop {
namespace {

// This process's start time as ps reads it: field 22 of /proc/self/stat,
// whose command name here has no spaces.
std::string own_start_time() {
  std::ifstream file("/proc/self/stat");
  std::string field;
  for (int index = 1; index <= 22 && file >> field; ++index) {
  }
  return field;
}

TEST(SocketPeerRun, TheProcessAtTheOtherEndAndItsStart) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_EQ(socket_peer_run(ends[0]), std::to_string(getpid()) + "." + own_start_time());
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(socket_peer_run(ends[0]), "");
  EXPECT_EQ(socket_peer_run(-1), "");
}

}  // namespace
}  // namespace desktop
