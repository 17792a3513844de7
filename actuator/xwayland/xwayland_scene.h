#pragma once

// What X11 can tell about a Wayland desktop: only the Xwayland windows. A
// native Wayland window is invisible to X, and XTest events at a point that
// it covers go to the X window beneath it or nowhere. So tapdeck posts
// through XTest on such a desktop only where an Xwayland window is sure to
// take the events: the window the compositor gave the keyboard focus to
// (desktops raise it), and its popups.

#include <cstdint>
#include <optional>
#include <vector>

namespace tapdeck {

struct XTopLevel {
  int x = 0, y = 0, width = 0, height = 0;  // border included, root coordinates
  bool viewable = false;
  bool override_redirect = false;  // menus and tooltips of the X clients
  bool holds_active = false;       // it is, or contains, the active window
};

struct XwaylandScene {
  std::vector<XTopLevel> bottom_to_top;  // the root's children in X stacking order
  bool has_active = false;               // an X window has the keyboard focus
};

// An Xwayland window takes events at (x, y) when an X window is active and the
// topmost viewable top-level there is that window or an override-redirect one.
bool point_reachable(const XwaylandScene& scene, double x, double y);
// Keys reach an X client only while one of its windows is active.
bool keyboard_reachable(const XwaylandScene& scene);

// Reads the scene from $DISPLAY; nullopt when there is no X server.
std::optional<XwaylandScene> read_xwayland_scene();

}  // namespace tapdeck
