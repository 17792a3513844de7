/*
 * Reduces the clues about a session to one DesktopSession and gives each value a fixed text name;
 * the checks run in order of precedence and the first match decides.
 */
#include "session/desktop_session.h"

namespace tapdeck {

bool is_wayland(const SessionClues& clues) {
  return clues.wayland_display || clues.wayland_type;
}

DesktopSession classify_session(const SessionClues& clues) {
  // Without a Wayland sign the other clues are ignored, so a leftover SWAYSOCK still gives x11.
  if (!is_wayland(clues)) return DesktopSession::x11;
  // SWAYSOCK is set by sway for its children only; it wins over the rest.
  if (clues.sway_socket) return DesktopSession::sway;
  if (clues.virtual_pointer) return DesktopSession::wlroots;
  if (clues.gnome_service) return DesktopSession::gnome;
  if (clues.kde_service) return DesktopSession::kde;
  return DesktopSession::other_wayland;
}

const char* session_name(DesktopSession session) {
  switch (session) {
    case DesktopSession::x11:
      return "x11";
    case DesktopSession::sway:
      return "sway";
    case DesktopSession::wlroots:
      return "wlroots";
    case DesktopSession::gnome:
      return "gnome";
    case DesktopSession::kde:
      return "kde";
    case DesktopSession::other_wayland:
      return "other-wayland";
  }
  // Reached only by a value outside the enumerators, so that every path returns a string.
  return "other-wayland";
}

}  // namespace tapdeck
