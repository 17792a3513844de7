#pragma once

// sway's windows, from its window tree over $SWAYSOCK (sway_tree.h says how
// it is read).
//
// Listing the windows asks for the tree. Following one window (window(id))
// subscribes, on a second connection, to the events sway sends when windows,
// workspaces and bars change, and asks for the tree again only after one
// came. sway announces no move or resize of a window by a command or by the
// pointer, and sway 1.7 no change of an output, so the tree is also read
// once a second, and at every poll for a while after such a read found a
// change nobody announced (a window dragged goes on moving). A reply is
// parsed only when its bytes differ from the last one.
//
// A sway that does not answer (stopped) is waited for: its windows stay as
// they were last read, and its reply is taken when it comes. A lost
// connection reads as no windows and is opened again at the next question.
//
// Container ids count up from 1 each time sway starts: a window's identity
// is its id together with the sway process that gave it.

#include <chrono>
#include <memory>
#include <string>

#include "windows/sway/sway_ipc.h"
#include "windows/sway/sway_tree.h"
#include "windows/window_source.h"

namespace desktop {

class SwayWindowSource : public WindowSource {
 public:
  // Null when $SWAYSOCK cannot be reached now.
  static std::unique_ptr<SwayWindowSource> open();

  std::vector<WindowFacts> windows() override;
  std::optional<WindowFacts> window(std::uint32_t id) override;
  bool reachable() override { return connect(); }

 private:
  using Clock = std::chrono::steady_clock;

  bool connect();
  bool connect_events();
  void lose();
  // Asks for the tree unless a request is out, and takes the reply if it
  // comes within `wait_ms`. False when the connection is lost.
  bool read_tree(int wait_ms);
  void take_reply(Clock::time_point now);
  // Reads the events that came and the tree when it is due; false when
  // the connection is lost.
  bool follow_tree();

  SwayIpc ipc_;
  SwayIpc events_;
  std::string run_;  // the sway process the container ids belong to
  std::string reply_;
  std::string last_reply_;
  SwayTree tree_;
  unsigned connections_ = 0;
  bool announced_ = false;         // an event came since the tree was last asked for
  bool asked_announced_ = false;   // the tree asked for last was announced
  Clock::time_point next_read_;    // when to read the tree, announced or not
  Clock::time_point eager_until_;  // read at every poll until then
};

}  // namespace desktop
