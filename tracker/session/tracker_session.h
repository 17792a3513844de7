#pragma once

// Which window system paneprobe asks. sway is followed over its IPC socket,
// KWin through plasma window management when it offers that to paneprobe,
// GNOME Shell through our shell extension; on any other Wayland session only
// Xwayland windows can be seen, through X11.

namespace paneprobe {

enum class TrackerSession { x11, sway, kde, gnome, other_wayland };

struct TrackerSessionClues {
  bool wayland_display = false;  // WAYLAND_DISPLAY is set and not empty
  bool wayland_type = false;     // XDG_SESSION_TYPE is "wayland"
  bool sway_socket = false;      // SWAYSOCK is set and not empty
  bool plasma_windows = false;   // the compositor offers org_kde_plasma_window_management
  bool gnome_shell = false;      // org.gnome.Shell is on the session bus
};

TrackerSession classify_tracker_session(const TrackerSessionClues& clues);
// From the environment; on a Wayland session other than sway, also from the
// session bus (one name looked up) and then the compositor's globals (one
// short-lived connection).
TrackerSession detect_tracker_session();
// Whether the compositor at $WAYLAND_DISPLAY lists that global for us.
bool offers_plasma_windows();

}  // namespace paneprobe
