/*
 * Feeds hand-made clues to tracker_backend and compares the backend it picks, so the rule is
 * tested without detecting a real session.
 */
#include "session/tracker_backend.h"

#include <gtest/gtest.h>

namespace paneprobe {
namespace {

// A desktop's clue without a Wayland clue must give x11. Where clues overlap, sway wins over both
// plasma windows and the shell.
TEST(TrackerBackend, SwayAndGnomeAndKdeOnlyWithAWaylandSession) {
  struct Case {
    // A row names only the clues it sets, and the names must keep the order in which SessionClues
    // declares them.
    desktop::SessionClues clues;
    TrackerBackend expected;
  } cases[] = {
      {{}, TrackerBackend::x11},
      {{.sway_socket = true}, TrackerBackend::x11},
      {{.wayland_display = true}, TrackerBackend::x11},
      {{.wayland_type = true}, TrackerBackend::x11},
      {{.wayland_display = true, .sway_socket = true}, TrackerBackend::sway},
      {{.wayland_display = true, .plasma_windows = true}, TrackerBackend::kwin},
      {{.wayland_type = true, .plasma_windows = true, .kwin_service = true}, TrackerBackend::kwin},
      {{.wayland_display = true, .sway_socket = true, .plasma_windows = true},
       TrackerBackend::sway},
      {{.gnome_shell = true}, TrackerBackend::x11},
      {{.wayland_type = true, .gnome_shell = true}, TrackerBackend::gnome_shell},
      {{.wayland_type = true, .mutter_service = true, .gnome_shell = true},
       TrackerBackend::gnome_shell},
      {{.wayland_display = true, .sway_socket = true, .gnome_shell = true}, TrackerBackend::sway},
      // KWin that does not offer plasma window management to this program,
      // and mutter without the shell: Xwayland's windows only.
      {{.wayland_display = true, .kwin_service = true}, TrackerBackend::x11},
      {{.wayland_display = true, .mutter_service = true}, TrackerBackend::x11},
      {{.wayland_display = true, .virtual_pointer = true}, TrackerBackend::x11},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports all wrong rows.
  for (const Case& c : cases) EXPECT_EQ(tracker_backend(c.clues), c.expected);
}

}  // namespace
}  // namespace paneprobe
