/*
 * Takes one snapshot of the root's children over a short-lived connection. The active window is
 * first resolved to the root's child that contains it, because the stacking list holds just those
 * children and marks the active one by comparing ids. Any failure before the root is known gives
 * nullopt; later failures give a stacking with less in it.
 */
#include "windows/x11/x11_stacking.h"

#include "windows/x11/x11_clients.h"
#include "windows/x11/x11_connector.h"
#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

// _NET_ACTIVE_WINDOW of the root; the X input focus where the compositor
// does not set it. XCB_NONE when no X window has the focus.
xcb_window_t active_window(X11Clients& clients, xcb_connection_t* connection, xcb_window_t root) {
  // A property set to XCB_NONE counts as an answer here and does not fall back to the input focus,
  // unlike in X11Clients::active_client.
  if (std::optional<xcb_window_t> active = net_active_window(clients, root)) return *active;
  return input_focus(connection, root).value_or(XCB_NONE);
}

// The child of the root that holds `window`, or XCB_NONE.
xcb_window_t top_level_of(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
  // The root has no parent, so starting from the root itself ends in XCB_NONE.
  while (window != XCB_NONE) {
    std::optional<X11Tree> tree = read_x11_tree(connection, window);
    if (!tree) return XCB_NONE;
    if (tree->parent == root) return window;
    window = tree->parent;
  }
  return XCB_NONE;
}

struct TopLevelCookies {
  xcb_window_t window;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
};

// Every request is sent before the first reply is awaited; a window that
// vanished meanwhile is left out.
std::vector<X11TopLevel> read_top_levels(xcb_connection_t* connection,
                                         const std::vector<xcb_window_t>& windows,
                                         xcb_window_t active_top) {
  std::vector<TopLevelCookies> cookies;
  for (xcb_window_t window : windows) {
    cookies.push_back({window, xcb_get_window_attributes(connection, window),
                       xcb_get_geometry(connection, window)});
  }
  std::vector<X11TopLevel> found;
  for (const TopLevelCookies& c : cookies) {
    auto attributes = wait_reply(xcb_get_window_attributes_reply, connection, c.attributes);
    // Both replies are collected before either is tested, so a failure of the first does not leave
    // the second unread.
    auto geometry = wait_reply(xcb_get_geometry_reply, connection, c.geometry);
    if (!attributes || !geometry) continue;
    // X places a window by the outer corner of its border but measures its size inside it, so only
    // the size grows: width 100 with border 2 becomes 104.
    const std::int32_t border = geometry->border_width;
    found.push_back(X11TopLevel{ScreenRect{geometry->x, geometry->y, geometry->width + 2 * border,
                                           geometry->height + 2 * border},
                                attributes->map_state == XCB_MAP_STATE_VIEWABLE,
                                attributes->override_redirect != 0, c.window == active_top});
  }
  return found;
}

}  // namespace

std::optional<X11Stacking> read_x11_stacking() {
  X11Connector connector;
  int screen = 0;
  XcbConnection connection = connector.connect(&screen);
  // xcb_connect reports failure through a connection in the error state, so a non-null pointer
  // alone does not prove success.
  if (!connection || xcb_connection_has_error(connection.get())) return std::nullopt;
  std::optional<xcb_window_t> root = screen_root(connection.get(), screen);
  if (!root) return std::nullopt;
  X11Clients clients(connection.get(), *root);
  X11Stacking stacking;
  const xcb_window_t active_top =
      top_level_of(connection.get(), *root, active_window(clients, connection.get(), *root));
  stacking.has_active = active_top != XCB_NONE;
  std::optional<X11Tree> tree = read_x11_tree(connection.get(), *root);
  if (tree) stacking.bottom_to_top = read_top_levels(connection.get(), tree->children, active_top);
  return stacking;
}

}  // namespace desktop
