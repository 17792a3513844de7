#pragma once

// What both tools read from our GNOME Shell extension (gnome-shell/extension,
// service org.desktophands.Windows): windows as structs
// (tus(iiii)(iiii)bbdubus) = id, pid, title, frame, buffer, minimized,
// showing, opacity, layer, focused, client type, application id (the
// Wayland app id, or an X11 window's WM_CLASS class); top first, as the
// shell stacks them. An extension older than the tools sends no
// application id, which reads as none.
//
// The window number is the extension's id (mutter's stable sequence). Frame:
// the frame rectangle, the window as the user sees it and points at it,
// without client-side shadows. Content: the buffer rectangle, the whole
// surface with those shadows; a native Wayland window reports its
// accessibility extents relative to it (GTK 3 relative to the buffer, GTK 4
// to the frame inside it: tapdeck's window mapping tells them apart by the
// size the window reports), its shadows being the margins between the two.
// Xwayland windows report screen coordinates themselves. Shown: on the
// active workspace and not minimized. Layer: mutter's stack layer counted
// from the normal one (desktop -2, bottom -1, normal 0, always-on-top and
// docks 2, unmanaged popups 5).

#include <dbus/dbus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows/window_source.h"

namespace desktop {

inline constexpr char kShellWindowsService[] = "org.desktophands.Windows";
inline constexpr char kShellWindowsPath[] = "/org/desktophands/Windows";
inline constexpr char kShellWindowsInterface[] = "org.desktophands.Windows";
inline constexpr std::uint32_t kShellNormalLayer = 2;
inline constexpr std::uint32_t kShellWaylandClient = 0;

// One window struct as the extension sends it.
struct ShellWindow {
  std::uint64_t id = 0;
  std::uint32_t pid = 0;
  std::string title;
  ScreenRect frame;
  ScreenRect buffer;
  bool minimized = false;
  bool showing = false;
  double opacity = 1;
  std::uint32_t layer = kShellNormalLayer;
  bool focused = false;
  std::uint32_t client_type = kShellWaylandClient;  // 0 Wayland, 1 X11 (Xwayland)
  std::string app_id = {};
};

// The windows of a reply whose first argument is the array of window
// structs; nothing when the message holds anything else.
std::optional<std::vector<ShellWindow>> read_shell_windows(DBusMessage* message);

WindowFacts shell_window_facts(const ShellWindow& window);

// The topmost shown window whose frame holds the point; a window all but
// transparent is passed over as the user sees through it.
std::optional<WindowFacts> shell_window_at(std::vector<WindowFacts> windows, std::int32_t x,
                                           std::int32_t y);

}  // namespace desktop
