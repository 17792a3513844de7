#pragma once

// One poll of one X11 window over XCB: every request is sent before the
// first reply is awaited, so a poll costs one round trip. Only when the
// window's place in the tree changed (first poll, reparenting by the window
// manager) do a few more follow, to find the frame again.

#include <xcb/xcb.h>

#include <optional>

#include "linux/x11_window_facts.h"

namespace paneprobe {

// Where the window hangs in the tree, as of the last poll.
struct X11Ancestry {
  xcb_window_t window = XCB_NONE;  // whose ancestry this is
  xcb_window_t root = XCB_NONE;
  xcb_window_t parent = XCB_NONE;
  xcb_window_t frame = XCB_NONE;  // the ancestor just below the root; the window if top-level
};

// Interns the atoms the query reads (one round trip). False if the
// connection failed meanwhile.
bool intern_x11_atoms(xcb_connection_t* connection, X11Atoms* atoms);

// nullopt when the window does not exist or the connection failed; the
// caller tells the two apart with xcb_connection_has_error.
std::optional<X11WindowFacts> query_x11_window(xcb_connection_t* connection, const X11Atoms& atoms,
                                               xcb_window_t window, xcb_window_t default_root,
                                               X11Ancestry* ancestry);

}  // namespace paneprobe
