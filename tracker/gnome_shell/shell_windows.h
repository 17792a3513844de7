#pragma once

// What paneprobe reads from our GNOME Shell extension (gnome-shell/extension,
// service org.desktophands.Windows): windows as structs
// (tus(iiii)(iiii)bbdubu) = id, pid, title, frame, buffer, minimized,
// showing, opacity, layer, focused, client type.
//
// The window number is the extension's id (mutter's stable sequence). Frame:
// the frame rectangle, the window as the user sees it without client-side
// shadows. On screen: shown on the active workspace and not minimized. Alpha:
// the window's opacity. Layer: mutter's stack layer counted from the normal
// one (desktop -2, bottom -1, normal 0, always-on-top and docks 2, unmanaged
// popups 5).

#include <dbus/dbus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace paneprobe {

inline constexpr char kShellWindowsService[] = "org.desktophands.Windows";
inline constexpr char kShellWindowsPath[] = "/org/desktophands/Windows";
inline constexpr char kShellWindowsInterface[] = "org.desktophands.Windows";
inline constexpr std::uint32_t kShellNormalLayer = 2;

struct ShellWindow {
  std::uint64_t id = 0;
  std::uint32_t pid = 0;
  std::string title;
  WindowBounds frame;
  WindowBounds buffer;
  bool minimized = false;
  bool showing = false;
  double opacity = 1;
  std::uint32_t layer = kShellNormalLayer;
  bool focused = false;
  std::uint32_t client_type = 0;  // 0 Wayland, 1 X11 (Xwayland)
};

// The windows of a reply whose first argument is the array of window
// structs; nothing when the message holds anything else.
std::optional<std::vector<ShellWindow>> read_shell_windows(DBusMessage* message);

WindowDescription describe_shell_window(const ShellWindow& window);

}  // namespace paneprobe
