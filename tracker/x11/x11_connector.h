#pragma once

// Connects to $DISPLAY within a bound. xcb_connect waits for the server's greeting
// without a timeout, so a stopped server (or a TCP display that never answers) would
// stall paneprobe in it: the attempt runs on a thread of its own, and one that has not
// finished within kServerAnswerMilliseconds is left to finish there while the polls go
// on; a later call takes its result without waiting. One attempt at a time.

#include <memory>
#include <thread>

#include "x11/xcb_handles.h"

namespace paneprobe {

class X11Connector {
 public:
  X11Connector() = default;
  // An attempt still running is left to end on its own.
  ~X11Connector();
  X11Connector(const X11Connector&) = delete;
  X11Connector& operator=(const X11Connector&) = delete;

  // A connection (possibly in the error state), or null when the attempt is still running.
  XcbConnection connect();

 private:
  struct Attempt;
  bool start_attempt();

  std::shared_ptr<Attempt> pending_;
  std::thread thread_;  // joined once its attempt is finished
};

}  // namespace paneprobe
