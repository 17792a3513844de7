#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace tapdeck {

// How long the X server may take to answer a round trip before it counts as
// lost. A working server answers within milliseconds; one that is stopped or
// frozen would otherwise hold tapdeck, and with it a key and the signals
// deferred while the key is down, for as long as it stays frozen.
inline constexpr int kServerAnswerBoundMs = 1000;

// One connection to the X server with the XTest extension, closed when the
// object goes away. Xlib's default handlers print and exit the process, the
// I/O error handler even after a result line was written. Here a request
// that fails (a keymap change refused, a keycode out of range) becomes a
// failed result, and a server that dies or stops answering becomes a lost
// server: nothing is waited for any more, and the caller fails what it has
// not done yet.
class X11Display {
 public:
  // Null when there is no display to open or the server lacks XTest.
  static std::unique_ptr<X11Display> open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  Display* get() const { return display_; }

  // True once the connection broke or the server did not answer within the bound.
  bool lost() const { return lost_; }
  // True once the connection broke. Xlib then takes no request any more (it
  // hands its callers a null request, which XTest's calls do not expect), so
  // nothing may be sent.
  bool broken() const { return broken_; }

  // Waits, at most kServerAnswerBoundMs, for the server to process every
  // request sent so far. False when one of them failed since the previous
  // call, or when the server is lost (then without waiting).
  bool sync_ok();

  // Sends what is queued without waiting for an answer: a server that is
  // only slow may still read it (one that resumes after tapdeck has ended
  // drops it with the connection; the next run releases what is left).
  void flush();

 private:
  explicit X11Display(Display* display) : display_(display) {}
  bool answered_within_bound();
  void mark_lost() { lost_ = true; }

  Display* display_;
  bool lost_ = false;
  // The connection broke (as opposed to a server that stopped answering).
  bool broken_ = false;
};

}  // namespace tapdeck
