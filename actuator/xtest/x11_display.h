#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace tapdeck {

// One connection to the X server with the XTest extension, closed when the
// object goes away. Xlib's default error handler prints and exits the
// process; a request that fails here (a keymap change refused, a keycode out
// of range) must instead become a failed result, so opening installs a
// handler that only records the error.
class X11Display {
 public:
  // Null when there is no display to open or the server lacks XTest.
  static std::unique_ptr<X11Display> open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  Display* get() const { return display_; }

  // Waits for the server to process every request sent so far and reports
  // whether any of them failed since the previous call.
  bool sync_ok();

 private:
  explicit X11Display(Display* display) : display_(display) {}
  Display* display_;
};

}  // namespace tapdeck
