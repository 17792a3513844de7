#pragma once

// Connects to $DISPLAY within a bound. xcb_connect waits for the server's greeting
// without a timeout, so a stopped server (or a TCP display that never answers) would
// stall the caller in it: the attempt runs on a thread of its own, and one that has not
// finished within kServerAnswerMilliseconds is left to finish there while the caller goes
// on; a later call takes its result without waiting. One attempt at a time.

#include <memory>
#include <optional>
#include <thread>

#include "windows/x11/xcb_handles.h"

namespace desktop {

class X11Connector {
 public:
  X11Connector() = default;
  // An attempt still running is left to end on its own.
  ~X11Connector();
  X11Connector(const X11Connector&) = delete;
  X11Connector& operator=(const X11Connector&) = delete;

  // A connection (possibly in the error state), or null when the attempt is still running.
  // `screen`, when given, receives the number of $DISPLAY's screen.
  XcbConnection connect(int* screen = nullptr);

 private:
  struct Attempt;
  bool start_attempt();

  std::shared_ptr<Attempt> pending_;
  std::thread thread_;  // joined once its attempt is finished
};

// The root window of screen number `screen`, when the server has that screen.
std::optional<xcb_window_t> screen_root(xcb_connection_t* connection, int screen);

}  // namespace desktop
