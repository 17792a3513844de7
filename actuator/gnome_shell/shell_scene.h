#pragma once

// The windows our GNOME Shell extension reports (gnome-shell/extension,
// org.desktophands.Windows), as the accessibility service needs them. Each
// window comes as the struct (tus(iiii)(iiii)bbdubu): id, pid, title, frame,
// buffer, minimized, showing, opacity, layer, focused, client type.
//
// A native Wayland window is placed by its buffer rectangle, the whole
// surface with the client-side shadows, and marked window_relative; the
// shadows are its frame extents. GTK 3 reports extents relative to the
// buffer, GTK 4 relative to the frame inside it: the window mapping tells
// them apart by the size the window reports. Xwayland windows report screen
// coordinates themselves.

#include <dbus/dbus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "atspi/desktop_windows.h"

namespace tapdeck {

inline constexpr char kShellWindowsService[] = "org.desktophands.Windows";
inline constexpr char kShellWindowsPath[] = "/org/desktophands/Windows";
inline constexpr char kShellWindowsInterface[] = "org.desktophands.Windows";

struct ShellSceneWindow {
  atspi::ClientWindow client;   // placed by the buffer rectangle
  atspi::FrameExtents shadows;  // from the buffer's edges in to the frame's
  std::int32_t frame_x = 0;     // the frame: what the user sees and points at
  std::int32_t frame_y = 0;
  std::int32_t frame_width = 0;
  std::int32_t frame_height = 0;
  bool shown = false;  // on the active workspace, not minimized, not transparent
  bool focused = false;
};

// Top first, as the shell stacks them.
struct ShellScene {
  std::vector<ShellSceneWindow> windows;
};

// Nothing when the message's first argument is not the array of windows.
std::optional<ShellScene> read_shell_scene(DBusMessage* message);
// The topmost shown window whose frame holds the point.
std::optional<atspi::ClientWindow> shell_window_at(const ShellScene& scene, std::int32_t x,
                                                   std::int32_t y);
std::optional<atspi::ClientWindow> shell_focused_window(const ShellScene& scene);
std::vector<atspi::ClientWindow> shell_windows_of(const ShellScene& scene, std::uint32_t pid);
std::optional<atspi::FrameExtents> shell_frame_extents(const ShellScene& scene,
                                                       std::uint32_t window);

}  // namespace tapdeck
