#pragma once

// The X requests of one poll, over XCB. A poll first takes the events that
// arrived since the last one (a non-blocking read). When the window's place
// in the tree is unknown or changed, it selects our events on the window and
// walks up to the root selecting them on every ancestor (a round trip per
// level), then reads everything; otherwise it reads only the stale parts,
// every request sent before the first reply is awaited: one round trip, or
// none when nothing changed.

#include <xcb/xcb.h>

#include "windows/x11/x11_window_watch.h"

namespace desktop {

// Interns the atoms the query reads (one round trip). False if the
// connection failed meanwhile.
bool intern_x11_atoms(xcb_connection_t* connection, X11Atoms* atoms);

// Starts following another window: our events come off the old one and its
// ancestors, and nothing is known about the new one yet.
void follow_x11_window(xcb_connection_t* connection, xcb_window_t window, X11Watch* watch);

// Marks stale whatever the events queued for us say may have changed.
void take_x11_events(xcb_connection_t* connection, const X11Atoms& atoms, X11Watch* watch);

// Brings watch->facts up to date. False when the window does not exist or
// the connection failed; the caller tells the two apart with
// xcb_connection_has_error.
bool refresh_x11_watch(xcb_connection_t* connection, const X11Atoms& atoms, X11Watch* watch);

}  // namespace desktop
