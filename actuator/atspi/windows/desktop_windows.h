#pragma once

// Where the accessibility service learns about windows: AT-SPI has no usable
// stacking order, so the window under a point and the active window come
// from the window system (X11, or the compositor) and are then matched to
// their AT-SPI application by process id and title.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tapdeck::atspi {

// A top-level application window.
struct ClientWindow {
  std::uint32_t window = 0;  // the window system's id
  std::uint32_t pid = 0;     // 0 when the window names no process
  std::string title;
  std::int32_t root_x = 0;  // screen coordinates of the window's top-left corner
  std::int32_t root_y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Its application reports extents relative to this window, whatever its
  // toolkit: a native Wayland window knows nothing of its place.
  bool window_relative = false;
};

// The invisible margins (shadow, resize borders) that a toolkit drawing its
// own decorations leaves around the window inside its X window.
struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;

  // The topmost application window containing the screen point (x, y).
  virtual std::optional<ClientWindow> client_at(std::int32_t x, std::int32_t y) = 0;
  // The window that has the keyboard focus.
  virtual std::optional<ClientWindow> active_client() = 0;
  // Every application window of process `pid`, in stacking order where known.
  virtual std::vector<ClientWindow> clients_of(std::uint32_t pid) = 0;
  // A text property of the X root window (e.g. AT_SPI_BUS), when there is one.
  virtual std::optional<std::string> root_text_property(const char* name) = 0;
  // The _GTK_FRAME_EXTENTS of `window`, when GTK published them (it does on
  // X11 where a compositor draws its shadows).
  virtual std::optional<FrameExtents> gtk_frame_extents(std::uint32_t) { return std::nullopt; }
};

}  // namespace tapdeck::atspi
