#pragma once

// Which window system paneprobe asks on each desktop. sway is followed over
// its IPC socket, KWin through plasma window management when it offers that
// to paneprobe, GNOME Shell through our shell extension; everywhere else,
// and wherever those are missing, X11 (Xwayland on Wayland) shows at least
// its own windows.

#include "session/desktop_session.h"

namespace paneprobe {

enum class TrackerBackend { x11, sway, kwin, gnome_shell };

TrackerBackend tracker_backend(const desktop::SessionClues& clues);

}  // namespace paneprobe
