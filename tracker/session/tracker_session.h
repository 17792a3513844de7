#pragma once

// Which window system paneprobe asks. sway is followed over its IPC socket,
// GNOME Shell through our shell extension; on any other Wayland session only
// Xwayland windows can be seen, through X11.

namespace paneprobe {

enum class TrackerSession { x11, sway, gnome, other_wayland };

struct TrackerSessionClues {
  bool wayland_display = false;  // WAYLAND_DISPLAY is set and not empty
  bool wayland_type = false;     // XDG_SESSION_TYPE is "wayland"
  bool sway_socket = false;      // SWAYSOCK is set and not empty
  bool gnome_shell = false;      // org.gnome.Shell is on the session bus
};

TrackerSession classify_tracker_session(const TrackerSessionClues& clues);
// From the environment, and on a Wayland session other than sway from the
// session bus (one name looked up).
TrackerSession detect_tracker_session();

}  // namespace paneprobe
