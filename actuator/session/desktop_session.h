#pragma once

// Which desktop tapdeck runs on, so that main() can pick the input backend
// that reaches its windows. On a Wayland session the X server (if any) is
// Xwayland and XTest reaches only its windows.

namespace tapdeck {

enum class DesktopSession {
  x11,            // no Wayland session: X11 throughout
  sway,           // sway: virtual input devices, window positions over i3-ipc
  wlroots,        // another compositor that offers the wlroots virtual pointer
  gnome,          // mutter (remote-desktop D-Bus service)
  kde,            // KWin
  other_wayland,  // a Wayland session that none of the above recognised
};

// What the environment and the session's services said.
struct SessionClues {
  bool wayland_display = false;  // WAYLAND_DISPLAY is set and not empty
  bool wayland_type = false;     // XDG_SESSION_TYPE is "wayland"
  bool sway_socket = false;      // SWAYSOCK is set and not empty
  bool virtual_pointer = false;  // the compositor offers zwlr_virtual_pointer_manager_v1
  bool gnome_service = false;    // org.gnome.Mutter.RemoteDesktop is on the session bus
  bool kde_service = false;      // org.kde.KWin is on the session bus
};

bool is_wayland(const SessionClues& clues);
DesktopSession classify_session(const SessionClues& clues);
const char* session_name(DesktopSession session);

// Reads the environment and asks the compositor and the session bus only as
// far as the answer needs: an X11 session or sway costs no connection.
DesktopSession detect_session();

}  // namespace tapdeck
