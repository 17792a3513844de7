#pragma once

// The X server's top-level windows as they are stacked, and which of them
// holds the active window: what X11 can tell about a Wayland desktop, where
// only Xwayland windows are X windows. Read afresh at each call, over a
// connection of its own, within the same bounds as every X11 read here.

#include <optional>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

struct X11TopLevel {
  ScreenRect rect;  // border included, root coordinates
  bool viewable = false;
  bool override_redirect = false;  // menus and tooltips of the X clients
  bool holds_active = false;       // it is, or contains, the active window
};

struct X11Stacking {
  std::vector<X11TopLevel> bottom_to_top;  // the root's children
  bool has_active = false;                 // an X window has the keyboard focus
};

// From $DISPLAY; nullopt when no X server answers.
std::optional<X11Stacking> read_x11_stacking();

}  // namespace desktop
