#pragma once

// tapdeck's X11 window reader (atspi/atspi_x11.h) seen as a window source,
// for the Xwayland windows of a Wayland desktop whose own source describes
// the native ones: the clients of a process, the client at a point and the
// focused one, with their X11 ids and client areas in screen coordinates.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "atspi/desktop_windows.h"
#include "windows/window_source.h"

namespace tapdeck {

desktop::WindowFacts x11_client_facts(const atspi::ClientWindow& client);

class X11ClientWindowSource : public desktop::WindowSource {
 public:
  // `x11` may be null (no X display): then there are no windows.
  explicit X11ClientWindowSource(std::unique_ptr<atspi::DesktopWindows> x11)
      : x11_(std::move(x11)) {}

  std::vector<desktop::WindowFacts> windows() override { return {}; }
  std::optional<desktop::WindowFacts> window(std::uint32_t) override { return std::nullopt; }
  std::optional<desktop::WindowFacts> window_at(std::int32_t x, std::int32_t y) override;
  std::optional<desktop::WindowFacts> focused_window() override;
  std::vector<desktop::WindowFacts> windows_of(std::uint32_t pid) override;

 private:
  std::unique_ptr<atspi::DesktopWindows> x11_;
};

}  // namespace tapdeck
