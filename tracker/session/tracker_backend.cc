#include "session/tracker_backend.h"

namespace paneprobe {

TrackerBackend tracker_backend(const desktop::SessionClues& clues) {
  switch (desktop::classify_session(clues)) {
    case desktop::Session::x11:
      return TrackerBackend::x11;
    case desktop::Session::sway:
      return TrackerBackend::sway;
    default:
      break;
  }
  // Asked by what the desktop offers rather than by its name: the shell
  // without mutter's remote desktop, or plasma window management on a KWin
  // that is not on the bus, are still followed natively.
  if (clues.gnome_shell) return TrackerBackend::gnome_shell;
  if (clues.plasma_windows) return TrackerBackend::kwin;
  return TrackerBackend::x11;
}

}  // namespace paneprobe
