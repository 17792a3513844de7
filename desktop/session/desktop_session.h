#pragma once

// Which desktop the tools run on, so that each can pick the backends that
// reach its windows. On a Wayland session the X server (if any) is Xwayland
// and X11 shows only its windows.

namespace desktop {

enum class Session {
  x11,            // no Wayland session: X11 throughout
  sway,           // sway: i3-ipc, virtual input devices
  wlroots,        // another compositor that offers the wlroots virtual pointer
  gnome,          // mutter (its remote-desktop D-Bus service)
  kde,            // KWin
  other_wayland,  // a Wayland session that none of the above recognised
};

// What the environment, the compositor and the session bus said. The probes
// ask only as far as the session needs: a clue not asked reads false.
struct SessionClues {
  bool wayland_display = false;  // WAYLAND_DISPLAY is set and not empty
  bool wayland_type = false;     // XDG_SESSION_TYPE is "wayland"
  bool sway_socket = false;      // SWAYSOCK is set and not empty
  bool virtual_pointer = false;  // the compositor offers zwlr_virtual_pointer_manager_v1
  bool plasma_windows = false;   // the compositor offers us org_kde_plasma_window_management
  bool mutter_service = false;   // org.gnome.Mutter.RemoteDesktop is on the session bus
  bool gnome_shell = false;      // org.gnome.Shell is on the session bus
  bool kwin_service = false;     // org.kde.KWin is on the session bus
};

bool is_wayland(const SessionClues& clues);
Session classify_session(const SessionClues& clues);
const char* session_name(Session session);

// Reads the environment, then on a Wayland session other than sway the
// compositor's globals (one short-lived connection) and, unless it offers
// the wlroots virtual pointer, the session bus (one short-lived connection,
// a few names looked up). An X11 session or sway costs no connection.
SessionClues read_session_clues();
inline Session detect_session() {
  return classify_session(read_session_clues());
}

}  // namespace desktop
