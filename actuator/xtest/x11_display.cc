#include "xtest/x11_display.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>

namespace tapdeck {
namespace {

// Xlib calls the error handler without a context pointer, so the record of
// a failed request has to live at file scope; the process has one display.
bool request_failed = false;

int record_x_error(Display*, XErrorEvent*) {
  request_failed = true;
  return 0;
}

// Replaces Xlib's message on standard error; what happens next is up to the
// exit handler below.
int ignore_io_error(Display*) {
  return 0;
}

// A display abandoned because its server was lost: closing it would wait
// for a frozen server, and after a broken connection Xlib complains on
// standard error about the requests that closing sends. It stays reachable
// here until the process ends, which closes the socket.
Display* abandoned_display = nullptr;

bool has_xtest(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::unique_ptr<X11Display> X11Display::open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  if (!has_xtest(display)) {
    XCloseDisplay(display);
    return nullptr;
  }
  XSetErrorHandler(record_x_error);
  XSetIOErrorHandler(ignore_io_error);
  std::unique_ptr<X11Display> wrapper(new X11Display(display));
  // Xlib exits the process when this handler is absent; with it, Xlib marks
  // the connection dead and its later calls return at once.
  XSetIOErrorExitHandler(
      display,
      [](Display*, void* self) {
        static_cast<X11Display*>(self)->broken_ = true;
        static_cast<X11Display*>(self)->mark_lost();
      },
      wrapper.get());
  return wrapper;
}

X11Display::~X11Display() {
  if (lost_) {
    flush();
    abandoned_display = display_;
    return;
  }
  XCloseDisplay(display_);
}

void X11Display::flush() {
  if (!broken_) XFlush(display_);
}

bool X11Display::sync_ok() {
  if (lost_ || !answered_within_bound()) {
    if (xcb_connection_has_error(XGetXCBConnection(display_)) != 0) broken_ = true;
    mark_lost();
    request_failed = false;
    return false;
  }
  // The errors of our requests arrived before the answer; this hands them
  // to the error handler without waiting for anything.
  XEventsQueued(display_, QueuedAfterReading);
  bool ok = !request_failed && !lost_;
  request_failed = false;
  return ok;
}

// XSync would wait without bound; the same round trip through the XCB
// connection underneath lets the wait be bounded.
bool X11Display::answered_within_bound() {
  XFlush(display_);
  if (lost_) return false;
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
  xcb_flush(connection);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerAnswerBoundMs);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0) {
      const bool answered = reply != nullptr || error != nullptr;
      std::free(reply);
      std::free(error);
      return answered && xcb_connection_has_error(connection) == 0;
    }
    if (xcb_connection_has_error(connection) != 0) return false;
    const int wait_ms = milliseconds_until(deadline);
    if (wait_ms == 0) return false;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&readable, 1, wait_ms);
  }
}

}  // namespace tapdeck
