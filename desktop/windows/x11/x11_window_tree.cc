#include "windows/x11/x11_window_tree.h"

#include <algorithm>

#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

// Deeper nesting than this below the root is no real window manager's; the
// cap keeps a corrupt tree from looping us.
constexpr std::size_t kMaxAncestors = 64;

// The window's own size, position and map state come with StructureNotify;
// its properties (and the frame's opacity) with PropertyChange.
constexpr std::uint32_t kWatchedEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

void set_event_mask(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

// The tree reply is awaited first: it follows the selection, so by then the
// selection's outcome is known without another round trip.
XcbReply<xcb_query_tree_reply_t> watch_and_read_tree(xcb_connection_t* connection,
                                                     xcb_window_t window) {
  xcb_void_cookie_t selected =
      xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &kWatchedEvents);
  auto tree = wait_reply(xcb_query_tree_reply, connection, xcb_query_tree(connection, window));
  XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, selected));
  if (error) tree.reset();
  return tree;
}

struct Ancestry {
  xcb_window_t root = XCB_NONE;
  std::vector<xcb_window_t> ancestors;  // parent first, each watched
  bool complete = false;
};

Ancestry watch_ancestry(xcb_connection_t* connection, xcb_window_t window) {
  Ancestry found;
  auto tree = watch_and_read_tree(connection, window);
  if (!tree) return found;
  found.root = tree->root;
  for (xcb_window_t up = tree->parent; up != XCB_NONE && up != found.root;) {
    if (found.ancestors.size() == kMaxAncestors) return found;
    found.ancestors.push_back(up);
    auto step = watch_and_read_tree(connection, up);
    if (!step) return found;
    up = step->parent;
  }
  found.complete = true;
  return found;
}

void unwatch_left_behind(xcb_connection_t* connection, const X11Watch& watch,
                         const std::vector<xcb_window_t>& now) {
  std::vector<xcb_window_t> left;
  for (xcb_window_t window : watch.ancestors) {
    if (window != watch.window && std::find(now.begin(), now.end(), window) == now.end()) {
      left.push_back(window);
    }
  }
  unwatch_x11_windows(connection, left);
}

}  // namespace

bool watch_x11_tree(xcb_connection_t* connection, X11Watch* watch) {
  Ancestry found = watch_ancestry(connection, watch->window);
  unwatch_left_behind(connection, *watch, found.ancestors);
  // Kept even when incomplete: whatever was selected is taken off later.
  watch->ancestors = std::move(found.ancestors);
  if (!found.complete) return false;
  watch->root = found.root;
  watch->frame = watch->ancestors.empty() ? watch->window : watch->ancestors.back();
  return true;
}

void unwatch_x11_windows(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows) {
  for (xcb_window_t window : windows) set_event_mask(connection, window, 0);
}

}  // namespace desktop
