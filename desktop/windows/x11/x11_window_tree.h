#pragma once

// Where the followed window hangs in the tree, learnt so that no change is
// missed: our events are selected on each window before its parent is read,
// so a later move anywhere on the way to the root is reported.

#include <xcb/xcb.h>

#include <vector>

#include "windows/x11/x11_window_watch.h"

namespace desktop {

// Selects our events on the window and every ancestor below the root, and
// records them, the root and the frame in the watch (a round trip per
// level). Windows that were watched before and no longer are lose our
// events. False when the window does not exist, an ancestor vanished on the
// way, or the connection failed.
bool watch_x11_tree(xcb_connection_t* connection, X11Watch* watch);

// Takes our events off these windows. Windows that are gone by now answer
// with an error that the event queue receives and ignores.
void unwatch_x11_windows(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows);

}  // namespace desktop
