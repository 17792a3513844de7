#pragma once

// The accessibility service's window system on sway: the windows, their
// places and the focus from sway's window tree (GET_TREE over $SWAYSOCK, the
// i3-ipc framing). A native Wayland window cannot tell its place, so its
// AT-SPI extents are relative to it: it is marked window_relative and placed
// by the content rectangle sway gives it. Xwayland windows report screen
// coordinates themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atspi/desktop_windows.h"

namespace tapdeck {

// The windows of a GET_TREE reply: the visible ones bottom to top as sway
// draws them (tiled, then floating in their order), every one, and the
// focused one.
struct SwayScene {
  std::vector<atspi::ClientWindow> windows;  // visible ones, bottom to top
  std::vector<atspi::ClientWindow> all;      // every window, hidden ones too
  std::optional<atspi::ClientWindow> focused;
};

// Nothing when the text is no tree.
std::optional<SwayScene> read_sway_scene(std::string_view tree_json);
// The topmost visible window containing the point.
std::optional<atspi::ClientWindow> sway_window_at(const SwayScene& scene, std::int32_t x,
                                                  std::int32_t y);

class SwayWindows : public atspi::DesktopWindows {
 public:
  // Null when $SWAYSOCK cannot be reached.
  static std::unique_ptr<SwayWindows> open();
  ~SwayWindows() override;

  std::optional<atspi::ClientWindow> client_at(std::int32_t x, std::int32_t y) override;
  std::optional<atspi::ClientWindow> active_client() override;
  std::vector<atspi::ClientWindow> clients_of(std::uint32_t pid) override;
  std::optional<std::string> root_text_property(const char*) override { return std::nullopt; }

 private:
  explicit SwayWindows(int fd) : fd_(fd) {}
  // The tree as it is now; nothing when sway does not answer.
  std::optional<SwayScene> read_scene();

  int fd_;
};

}  // namespace tapdeck
