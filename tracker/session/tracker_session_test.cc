/*
 * Checks the precedence in classify_tracker_session from clue structs alone, without the
 * environment, the bus or a compositor.
 */
#include "session/tracker_session.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// Either Wayland clue is enough by itself, but a socket or shell clue without one still gives x11.
// Sway comes first when clues overlap.
TEST(TrackerSession, SwayAndGnomeOnlyWithAWaylandSession) {
  struct Case {
    // Clues a row leaves out stay false through the struct's own defaults.
    TrackerSessionClues clues;
    TrackerSession expected;
  } cases[] = {
      {{}, TrackerSession::x11},
      {{.sway_socket = true}, TrackerSession::x11},
      {{.wayland_display = true}, TrackerSession::other_wayland},
      {{.wayland_type = true}, TrackerSession::other_wayland},
      {{.wayland_display = true, .sway_socket = true}, TrackerSession::sway},
      {{.wayland_display = true, .plasma_windows = true}, TrackerSession::kde},
      {{.wayland_type = true, .plasma_windows = true}, TrackerSession::kde},
      {{.wayland_display = true, .sway_socket = true, .plasma_windows = true},
       TrackerSession::sway},
      {{.gnome_shell = true}, TrackerSession::x11},
      {{.wayland_type = true, .gnome_shell = true}, TrackerSession::gnome},
      {{.wayland_display = true, .sway_socket = true, .gnome_shell = true}, TrackerSession::sway},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_tracker_session(c.clues), c.expected);
}

}  // namespace
}  // namespace paneprobe
