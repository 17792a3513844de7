#pragma once

// paneprobe's X11 reader (x11/linux_tracker_platform.h) seen as a window
// source, for the Xwayland windows of a Wayland desktop whose own source
// follows the native ones. It answers window(id) only: what paneprobe asks.

#include <cstdint>
#include <optional>
#include <vector>

#include "windows/window_source.h"
#include "x11/linux_tracker_platform.h"

namespace paneprobe {

class X11TrackerWindowSource : public desktop::WindowSource {
 public:
  std::vector<desktop::WindowFacts> windows() override { return {}; }
  std::optional<desktop::WindowFacts> window(std::uint32_t id) override;

 private:
  LinuxTrackerPlatform x11_;
};

}  // namespace paneprobe
