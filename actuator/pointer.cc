/*
 * Turns a pointer request into timed mouse events on the platform. perform_pointer chooses the
 * action; the clicks post a move, pause so that the pointer has arrived, then post their button
 * events with a pause between down and up. Moves and button events alike end in post_mouse_event,
 * which creates, stamps and posts one event. A step that fails ends the sequence with 1, and what
 * was already posted is not taken back. Scrolling starts with the same move and pause, and writes
 * its result line only after delivery is confirmed.
 */
#include "pointer.h"

#include <cmath>
#include <limits>
#include <string>

#include "owned_ref.h"
#include "reports.h"

namespace tapdeck {
namespace {

// A null `click_state` leaves the event without one, as for a plain move. The event is held by
// OwnedEvent, so its reference is given back on each return path, a failed post included.
bool post_mouse_event(ActuatorPlatform& platform, MouseEventType type,
                      const std::int64_t* click_state, double x, double y) {
  ActuatorEvents& events = platform.events();
  OwnedEvent event(events, events.create_mouse_event(type, x, y));
  if (!event) return false;
  if (click_state != nullptr) events.set_click_state(event.get(), *click_state);
  return events.post_event(event.get());
}

struct Button {
  MouseEventType down;
  MouseEventType up;
};
constexpr Button kLeftButton = {MouseEventType::left_mouse_down, MouseEventType::left_mouse_up};
constexpr Button kRightButton = {MouseEventType::right_mouse_down, MouseEventType::right_mouse_up};

// One down/up pair with `click_state` on both events.
bool post_button_pair(ActuatorPlatform& platform, std::int64_t click_state, double x, double y,
                      Button button = kLeftButton) {
  if (!post_click_mouse(platform, button.down, click_state, x, y)) return false;
  platform.sleep_microseconds(kPauseButtonDownUpUs);
  return post_click_mouse(platform, button.up, click_state, x, y);
}

// The result line follows only once the input system has taken the events:
// an input system that takes them in bursts (mutter) is asked once, at the
// end, so that the events keep their spacing.
int confirmed(ActuatorPlatform& platform, bool posted) {
  // A failed post short-circuits, so the input system is asked to confirm only a sequence that was
  // posted to its end.
  return posted && platform.events().confirm_delivery() ? 0 : 1;
}

// The second pair carries click state 2, which marks it as the continuation of the first click.
// Counted from the move, the events fall at 0, 30000, 65000, 135000 and 170000 microseconds.
// Delivery is confirmed once, after the last of them.
int double_click_at(ActuatorPlatform& platform, double x, double y) {
  if (!post_mouse(platform, x, y)) return 1;
  platform.sleep_microseconds(kPauseAfterMoveUs);
  if (!post_button_pair(platform, 1, x, y)) return 1;
  platform.sleep_microseconds(kPauseBetweenClicksUs);
  return confirmed(platform, post_button_pair(platform, 2, x, y));
}

}  // namespace

bool post_mouse(ActuatorPlatform& platform, double x, double y) {
  return post_mouse_event(platform, MouseEventType::mouse_moved, nullptr, x, y);
}

bool post_click_mouse(ActuatorPlatform& platform, MouseEventType type, std::int64_t click_state,
                      double x, double y) {
  return post_mouse_event(platform, type, &click_state, x, y);
}

int click_at(ActuatorPlatform& platform, double x, double y) {
  if (!post_mouse(platform, x, y)) return 1;
  platform.sleep_microseconds(kPauseAfterMoveUs);
  return confirmed(platform, post_button_pair(platform, 1, x, y));
}

int right_click_at(ActuatorPlatform& platform, double x, double y) {
  if (!post_mouse(platform, x, y)) return 1;
  platform.sleep_microseconds(kPauseAfterMoveUs);
  return confirmed(platform, post_button_pair(platform, 1, x, y, kRightButton));
}

int perform_pointer(ActuatorPlatform& platform, pointer_kind kind, double x, double y) {
  switch (kind) {
    case POINTER_CLICK:
      return click_at(platform, x, y);
    case POINTER_DOUBLE_CLICK:
      return double_click_at(platform, x, y);
    case POINTER_MOVE:
      return confirmed(platform, post_mouse(platform, x, y));
    case POINTER_LOCATE:
      // Locating posts nothing, so it succeeds even where no event could be created.
      return 0;
    case POINTER_RIGHT_CLICK:
      return right_click_at(platform, x, y);
  }
  return 1;
}

std::int32_t read_wheel_delta(double delta_y) {
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // NaN compares false with both bounds, so without this test it would reach llround, whose result
  // is then unspecified.
  if (std::isnan(delta_y)) return 0;
  if (delta_y <= kLowest) return std::numeric_limits<std::int32_t>::min();
  if (delta_y >= kHighest) return std::numeric_limits<std::int32_t>::max();
  // Here the value lies strictly between the bounds, so the rounded result fits: 2.5 gives 3, -2.5
  // gives -3 and 2147483646.7 gives 2147483647.
  return static_cast<std::int32_t>(std::llround(delta_y));
}

int scroll_at(ActuatorPlatform& platform, double x, double y, double delta_y) {
  if (!post_mouse(platform, x, y)) return 1;
  platform.sleep_microseconds(kPauseAfterMoveUs);
  ActuatorEvents& events = platform.events();
  OwnedEvent wheel(events, events.create_scroll_event(read_wheel_delta(delta_y)));
  if (!wheel) return 1;
  if (!events.post_event(wheel.get()) || !events.confirm_delivery()) return 1;
  wheel.reset();
  std::string line;
  // The line reports the requested `delta_y`, not the delta that was posted: 3e9 is written as
  // 3000000000 although the wheel event carried 2147483647.
  write_scroll_line(x, y, delta_y, line);
  platform.write_output(line);
  return 0;
}

}  // namespace tapdeck
