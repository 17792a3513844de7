#pragma once

// Where mutter's monitors are, and how a point of the desktop becomes a
// point of a monitor's ScreenCast stream: mutter takes absolute pointer
// motion only relative to a stream.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tapdeck::mutter {

// A logical monitor as org.gnome.Mutter.DisplayConfig describes it.
struct DisplayMonitor {
  std::string connector;  // of its first physical monitor ("Meta-0", "DP-1")
  int x = 0, y = 0;       // logical position
  double scale = 1;
  std::uint32_t transform = 0;          // 0-7; the odd ones turn it by 90 or 270 degrees
  int mode_width = 0, mode_height = 0;  // the current mode of that physical monitor
};

// A monitor's box in the desktop's logical coordinates and the size of its stream.
struct LogicalMonitor {
  std::string connector;
  double x = 0, y = 0, width = 0, height = 0;
  double stream_width = 0, stream_height = 0;
};

// In the logical layout mode a monitor of scale 2 covers half its pixels in
// logical units; in the physical mode it covers all of them. A turned
// monitor has its mode's sides swapped.
LogicalMonitor logical_monitor(const DisplayMonitor& monitor, bool logical_layout);

// The monitor that contains (x, y), else the one nearest to it; nullopt
// when there is none.
std::optional<std::size_t> monitor_for_point(const std::vector<LogicalMonitor>& monitors, double x,
                                             double y);

struct StreamPoint {
  double x = 0, y = 0;
};

// (x, y) in the monitor's stream, kept inside it: a point beyond the
// desktop goes to its nearest edge, as on the other backends.
StreamPoint stream_point(const LogicalMonitor& monitor, double x, double y);

}  // namespace tapdeck::mutter
