/*
 * Sorts the clues into one Session by tests in a fixed order, where the first that holds decides,
 * and gives every Session its printable name.
 */
#include "session/desktop_session.h"

namespace desktop {

bool is_wayland(const SessionClues& clues) {
  return clues.wayland_display || clues.wayland_type;
}

Session classify_session(const SessionClues& clues) {
  if (!is_wayland(clues)) return Session::x11;
  // SWAYSOCK is set by sway for its children only; it wins over the rest.
  if (clues.sway_socket) return Session::sway;
  if (clues.virtual_pointer) return Session::wlroots;
  if (clues.mutter_service) return Session::gnome;
  if (clues.kwin_service) return Session::kde;
  return Session::other_wayland;
}

const char* session_name(Session session) {
  switch (session) {
    case Session::x11:
      return "x11";
    case Session::sway:
      return "sway";
    case Session::wlroots:
      return "wlroots";
    case Session::gnome:
      return "gnome";
    case Session::kde:
      return "kde";
    case Session::other_wayland:
      return "other-wayland";
  }
  // No default above, so compilers can warn of an enumerator left out; a value outside the enum
  // ends here.
  return "other-wayland";
}

}  // namespace desktop
