#include "xtest/x11_display.h"

#include <X11/extensions/XTest.h>

namespace tapdeck {
namespace {

// Xlib calls the error handler without a context pointer, so the record of
// a failed request has to live at file scope; the process has one display.
bool request_failed = false;

int record_x_error(Display*, XErrorEvent*) {
  request_failed = true;
  return 0;
}

bool has_xtest(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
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
  return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::~X11Display() {
  XCloseDisplay(display_);
}

bool X11Display::sync_ok() {
  XSync(display_, False);
  bool ok = !request_failed;
  request_failed = false;
  return ok;
}

}  // namespace tapdeck
