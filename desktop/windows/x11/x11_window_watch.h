#pragma once

// What the source knows about the followed X11 window between polls, and
// which parts of it are out of date. The window and each of its ancestors
// below the root are selected for StructureNotify and PropertyChange, so the
// X server reports every change that can alter the window's description; a
// poll reads only the parts that the events since the last poll mark stale,
// and nothing at all when there were none. Events are hints only: what they
// carry is never used, every value comes from a reply.

#include <xcb/xcb.h>

#include <vector>

#include "windows/x11/x11_window_facts.h"

namespace desktop {

// Parts of the watch, as bits of a mask. The tree stands for all of it;
// the attributes are the map state (of the window and its ancestors) and the
// override-redirect flag; the geometry is size, border and origin on the root.
inline constexpr unsigned kStaleTree = 1u << 0;
inline constexpr unsigned kStaleAttributes = 1u << 1;
inline constexpr unsigned kStaleGeometry = 1u << 2;
inline constexpr unsigned kStaleFrameExtents = 1u << 3;
inline constexpr unsigned kStaleStates = 1u << 4;
inline constexpr unsigned kStaleTypes = 1u << 5;
inline constexpr unsigned kStaleOpacity = 1u << 6;
inline constexpr unsigned kStaleFrameOpacity = 1u << 7;
inline constexpr unsigned kStaleEverything = (1u << 8) - 1;

struct X11Watch {
  xcb_window_t window = XCB_NONE;
  xcb_window_t root = XCB_NONE;
  // The ancestor just below the root: the window manager's frame, or the
  // window itself when it is top-level.
  xcb_window_t frame = XCB_NONE;
  // Parent first, up to the frame; each has our event mask.
  std::vector<xcb_window_t> ancestors;
  X11WindowFacts facts;  // as of the last poll that found the window
  unsigned stale = kStaleEverything;
};

// The parts an event (or error) that arrived for us makes stale.
unsigned stale_parts_after(const xcb_generic_event_t& event, const X11Watch& watch,
                           const X11Atoms& atoms);

// The parts to read at this poll: the stale ones, plus the attributes when
// override-redirect decides the layer, because X reports no change of that
// flag.
unsigned parts_to_read(const X11Watch& watch, const X11Atoms& atoms);

}  // namespace desktop
