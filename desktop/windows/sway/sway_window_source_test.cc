#include "windows/sway/sway_window_source.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "windows/socket_peer.h"

namespace desktop {
namespace {

std::string tree_with_window_at(int x) {
  return R"({"id":1,"type":"root","nodes":[{"id":5,"type":"con","pid":100,"visible":true,)"
         R"("name":"notes","rect":{"x":)" +
         std::to_string(x) +
         R"(,"y":20,"width":300,"height":200},"deco_rect":{"x":0,"y":0,"width":0,"height":0},)"
         R"("window_rect":{"x":0,"y":0,"width":300,"height":200}}]})";
}

// This process as a socket's peer sees it: the fake sway's own run.
std::string own_run() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
  std::string run = socket_peer_run(ends[0]);
  close(ends[0]);
  close(ends[1]);
  return run;
}

// A sway that answers only when the test says so, on $SWAYSOCK: the
// source's first connection asks for trees, its second one subscribes.
class FakeSway {
 public:
  FakeSway() {
    char dir[] = "/tmp/sway-fake-XXXXXX";
    dir_ = mkdtemp(dir);
    path_ = dir_ + "/ipc.sock";
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    setenv("SWAYSOCK", path_.c_str(), 1);
  }
  ~FakeSway() {
    for (int fd : {listener_, requests_, events_}) {
      if (fd >= 0) close(fd);
    }
    unlink(path_.c_str());
    rmdir(dir_.c_str());
    unsetenv("SWAYSOCK");
  }
  void accept_both() {
    requests_ = accept(listener_, nullptr, nullptr);
    events_ = accept(listener_, nullptr, nullptr);
  }
  // The bytes the source sent for trees since the last call.
  std::size_t requested() {
    char buffer[4096];
    const ssize_t got = recv(requests_, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  void answer_tree(const std::string& tree) { send_message(requests_, kSwayGetTree, tree); }
  void announce() { send_message(events_, 0x80000003u, R"({"change":"title"})"); }
  void close_events() {
    close(events_);
    events_ = -1;
  }

 private:
  static void send_message(int fd, std::uint32_t type, const std::string& payload) {
    const std::string message =
        encode_sway_header(static_cast<std::uint32_t>(payload.size()), type) + payload;
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
  }

  std::string dir_, path_;
  int listener_ = -1, requests_ = -1, events_ = -1;
};

// A follower asks for the tree when sway announces a change, takes a late
// reply at a later poll and keeps what it knew meanwhile (a stopped sway is
// no vanished window), and counts a closed socket as lost.
TEST(SwayFollowing, AsksAfterEventsAndWaitsForAStoppedSway) {
  FakeSway sway;
  SwayWindowSource source;
  EXPECT_FALSE(source.window(5)) << "no tree yet: sway has not answered";
  sway.accept_both();
  EXPECT_EQ(sway.requested(), kSwayHeaderSize);
  sway.answer_tree(tree_with_window_at(10));
  std::optional<WindowFacts> facts = source.window(5);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->frame->x, 10);
  EXPECT_EQ(facts->identity, "sway " + own_run() + "/5");

  EXPECT_TRUE(source.window(5));
  EXPECT_EQ(sway.requested(), 0u) << "nothing announced: no request";

  sway.announce();
  facts = source.window(5);
  ASSERT_TRUE(facts) << "while sway does not answer, the window is as it was";
  EXPECT_EQ(facts->frame->x, 10);
  EXPECT_EQ(sway.requested(), kSwayHeaderSize);
  sway.answer_tree(tree_with_window_at(40));
  facts = source.window(5);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->frame->x, 40);

  sway.close_events();
  EXPECT_FALSE(source.window(5));
}

}  // namespace
}  // namespace desktop
