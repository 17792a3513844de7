/*
 * Turns mutter's monitor descriptions into boxes in desktop coordinates, and a desktop point into
 * a pixel of one monitor's stream. logical_monitor builds a box, monitor_for_point picks one by
 * its index in the list, and stream_point needs that same box together with the original point.
 * The functions keep no state between calls.
 */
#include "mutter/monitor_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tapdeck::mutter {
namespace {

// How far (x, y) is from the box, squared; 0 inside.
double distance_squared(const LogicalMonitor& monitor, double x, double y) {
  // The gap on each axis, 0 between the edges: for a box from 1280 to 2560, x = 1200 gives 80 and
  // x = 2600 gives 40.
  const double dx = std::max({monitor.x - x, 0.0, x - (monitor.x + monitor.width)});
  const double dy = std::max({monitor.y - y, 0.0, y - (monitor.y + monitor.height)});
  return dx * dx + dy * dy;
}

// The right and bottom edges are outside, so two boxes that meet at x = 1280 don't both claim that
// column.
bool contains(const LogicalMonitor& monitor, double x, double y) {
  return x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y &&
         y < monitor.y + monitor.height;
}

}  // namespace

LogicalMonitor logical_monitor(const DisplayMonitor& monitor, bool logical_layout) {
  const bool turned = (monitor.transform % 2) == 1;
  const double pixels_wide = turned ? monitor.mode_height : monitor.mode_width;
  const double pixels_high = turned ? monitor.mode_width : monitor.mode_height;
  // A scale of zero or less counts as 1, which keeps the divisions below finite.
  const double scale = logical_layout && monitor.scale > 0 ? monitor.scale : 1.0;
  return {.connector = monitor.connector,
          .x = static_cast<double>(monitor.x),
          .y = static_cast<double>(monitor.y),
          .width = pixels_wide / scale,
          .height = pixels_high / scale,
          .stream_width = pixels_wide,
          .stream_height = pixels_high};
}

std::optional<std::size_t> monitor_for_point(const std::vector<LogicalMonitor>& monitors, double x,
                                             double y) {
  std::optional<std::size_t> nearest;
  double nearest_distance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (contains(monitors[i], x, y)) return i;
    const double distance = distance_squared(monitors[i], x, y);
    // Strictly less, so the earlier of two equally near monitors wins.
    if (distance < nearest_distance) {
      nearest_distance = distance;
      nearest = i;
    }
  }
  return nearest;
}

StreamPoint stream_point(const LogicalMonitor& monitor, double x, double y) {
  const double across = monitor.width > 0 ? monitor.stream_width / monitor.width : 1.0;
  const double down = monitor.height > 0 ? monitor.stream_height / monitor.height : 1.0;
  // The last pixel is size - 1: x = 3000 on a box at 1280 with ratio 2 gives 3440, cut to 2559 in
  // a stream 2560 wide.
  const double inside_x = std::clamp((x - monitor.x) * across, 0.0, monitor.stream_width - 1);
  const double inside_y = std::clamp((y - monitor.y) * down, 0.0, monitor.stream_height - 1);
  return {inside_x, inside_y};
}

}  // namespace tapdeck::mutter
