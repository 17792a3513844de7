/*
 * Gathers clues from the environment, the session bus and the compositor, and turns them into one
 * TrackerSession by a fixed order of precedence.
 */
#include "session/tracker_session.h"

#include <cstdlib>
#include <cstring>

#include "dbus/session_bus.h"

namespace paneprobe {
namespace {

// A variable set to an empty string counts as unset.
bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

TrackerSession classify_tracker_session(const TrackerSessionClues& clues) {
  if (!clues.wayland_display && !clues.wayland_type) return TrackerSession::x11;
  if (clues.sway_socket) return TrackerSession::sway;
  if (clues.gnome_shell) return TrackerSession::gnome;
  return clues.plasma_windows ? TrackerSession::kde : TrackerSession::other_wayland;
}

TrackerSession detect_tracker_session() {
  TrackerSessionClues clues;
  clues.wayland_display = env_set("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  clues.wayland_type = type != nullptr && std::strcmp(type, "wayland") == 0;
  clues.sway_socket = env_set("SWAYSOCK");
  const bool wayland = clues.wayland_display || clues.wayland_type;
  // The && order spares the bus lookup outside Wayland and under sway.
  clues.gnome_shell =
      wayland && !clues.sway_socket && desktop::dbus::session_bus_has_name("org.gnome.Shell");
  // Classified once with plasma_windows still false, so the compositor is asked only when no other
  // clue has settled the session.
  if (classify_tracker_session(clues) == TrackerSession::other_wayland) {
    clues.plasma_windows = offers_plasma_windows();
  }
  return classify_tracker_session(clues);
}

}  // namespace paneprobe
