/*
 * Posts a left-button drag and reports it. drag_between moves to the start, lets
 * drag_with_button_down do the press, the motions from drag_path and the release, and writes the
 * line only if all of that succeeded. Once the press has been tried, each way out goes through
 * posting one of the two prepared releases.
 */
#include "drag.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "owned_ref.h"
#include "pointer.h"
#include "reports.h"

namespace tapdeck {
namespace {

Point between(Point from, Point to, double fraction) {
  return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

bool post_drag_motion(ActuatorPlatform& platform, Point at) {
  ActuatorEvents& events = platform.events();
  OwnedEvent event(events,
                   events.create_mouse_event(MouseEventType::left_mouse_dragged, at.x, at.y));
  return event && events.post_event(event.get());
}

bool move_along(ActuatorPlatform& platform, const std::vector<Point>& path) {
  for (const Point& at : path) {
    if (!post_drag_motion(platform, at)) return false;
    // Also runs after the last motion, so the drop comes 16000 + 80000 microseconds after the
    // motion onto the target.
    platform.sleep_microseconds(kPauseBetweenDragMotionsUs);
  }
  return true;
}

// The release events exist before the press, so that once the button may be down one of
// them can always be posted.
int drag_with_button_down(ActuatorPlatform& platform, Point from, Point to) {
  ActuatorEvents& events = platform.events();
  OwnedEvent give_up(events,
                     events.create_mouse_event(MouseEventType::left_mouse_up, from.x, from.y));
  if (!give_up) return 1;
  OwnedEvent drop(events, events.create_mouse_event(MouseEventType::left_mouse_up, to.x, to.y));
  if (!drop) return 1;
  OwnedEvent press(events,
                   events.create_mouse_event(MouseEventType::left_mouse_down, from.x, from.y));
  if (!press) return 1;
  events.set_click_state(press.get(), 1);
  bool dropped = events.post_event(press.get());
  if (dropped) {
    platform.sleep_microseconds(kPauseAfterDragPressUs);
    dropped = move_along(platform, drag_path(from, to));
  }
  if (dropped) {
    platform.sleep_microseconds(kPauseBeforeDropUs);
    dropped = events.post_event(drop.get());
  }
  if (!dropped) {
    // Also reached when posting the press itself failed. The result is not looked at, because the
    // status is 1 either way.
    events.post_event(give_up.get());
    return 1;
  }
  return events.confirm_delivery() ? 0 : 1;
}

}  // namespace

std::vector<Point> drag_path(Point from, Point to) {
  const double distance = std::hypot(to.x - from.x, to.y - from.y);
  // Infinite or NaN ends have no path; the backend refuses such points anyway.
  if (!(distance > kDragStartStep) || !std::isfinite(distance)) return {to};
  std::vector<Point> path = {between(from, to, kDragStartStep / distance)};
  const double rest = distance - kDragStartStep;
  // For 200 pixels, 184 remain and 184 / 24 rounds up to 8 steps of 23 pixels. For 50 pixels, 34
  // remain and the 2 steps are raised to 6. Clamping before the cast keeps a huge distance within
  // the range of int.
  const int steps =
      static_cast<int>(std::clamp(std::ceil(rest / kDragStep), static_cast<double>(kMinDragSteps),
                                  static_cast<double>(kMaxDragSteps)));
  const Point start = path.front();
  for (int step = 1; step <= steps; ++step) {
    // The last point is copied and not computed, so rounding cannot put it beside the target.
    path.push_back(step == steps ? to : between(start, to, static_cast<double>(step) / steps));
  }
  return path;
}

int drag_between(ActuatorPlatform& platform, Point from, Point to) {
  if (!post_mouse(platform, from.x, from.y)) return 1;
  platform.sleep_microseconds(kPauseAfterMoveUs);
  if (drag_with_button_down(platform, from, to) != 0) return 1;
  std::string line;
  write_drag_line(from, to, line);
  platform.write_output(line);
  return 0;
}

}  // namespace tapdeck
