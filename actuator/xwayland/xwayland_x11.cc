// Reads the Xwayland scene through Xlib: the root's children with their
// geometry and map state, and the active window.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

#include "xwayland/xwayland_scene.h"

namespace tapdeck {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

int ignore_x_error(Display*, XErrorEvent*) {
  return 0;  // a window that vanished while being read is simply left out
}

// _NET_ACTIVE_WINDOW of the root; the X input focus where the compositor does
// not set it. None when no X window has the focus.
Window read_active_window(Display* display, Window root) {
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  int status = XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format,
                                  &count, &after, &raw);
  std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (status == Success && type == XA_WINDOW && format == 32 && count == 1) {
    return static_cast<Window>(*reinterpret_cast<unsigned long*>(data.get()));
  }
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == PointerRoot || focus == root ? None : focus;
}

// The child of the root that holds `window`, or None.
Window top_level_of(Display* display, Window root, Window window) {
  while (window != None) {
    Window found_root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &found_root, &parent, &children, &count) == 0) return None;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    if (parent == root) return window;
    window = parent;
  }
  return None;
}

bool read_top_level(Display* display, Window window, Window active_top, XTopLevel* out) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  out->x = attributes.x;
  out->y = attributes.y;
  out->width = attributes.width + 2 * attributes.border_width;
  out->height = attributes.height + 2 * attributes.border_width;
  out->viewable = attributes.map_state == IsViewable;
  out->override_redirect = attributes.override_redirect != 0;
  out->holds_active = window == active_top;
  return true;
}

XwaylandScene read_scene(Display* display) {
  XwaylandScene scene;
  const Window root = DefaultRootWindow(display);
  const Window active_top = top_level_of(display, root, read_active_window(display, root));
  scene.has_active = active_top != None;
  Window found_root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &found_root, &parent, &children, &count) == 0) return scene;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XTopLevel top;
    if (read_top_level(display, children[i], active_top, &top)) {
      scene.bottom_to_top.push_back(top);
    }
  }
  return scene;
}

}  // namespace

std::optional<XwaylandScene> read_xwayland_scene() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  auto previous = XSetErrorHandler(ignore_x_error);
  XwaylandScene scene = read_scene(display.get());
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  return scene;
}

}  // namespace tapdeck
