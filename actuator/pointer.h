#pragma once

#include <cstdint>

#include "platform.h"

namespace tapdeck {

// The four actions of perform_pointer; smart command words choose one.
enum pointer_kind : int {
  POINTER_CLICK = 0,
  POINTER_DOUBLE_CLICK = 1,
  POINTER_MOVE = 2,
  POINTER_LOCATE = 3,
  POINTER_RIGHT_CLICK = 4,
};

inline constexpr std::uint32_t kPauseAfterMoveUs = 30000;
inline constexpr std::uint32_t kPauseButtonDownUpUs = 35000;
inline constexpr std::uint32_t kPauseBetweenClicksUs = 70000;

// Posts one mouse-moved event at (x, y); false when the event could not be created or
// delivered.
bool post_mouse(ActuatorPlatform& platform, double x, double y);

// Posts one button event of `type` carrying `click_state`; false when it could not be
// created or delivered.
bool post_click_mouse(ActuatorPlatform& platform, MouseEventType type, std::int64_t click_state,
                      double x, double y);

// Move, then one left click. 0 on success, 1 when an event could not be created; events
// already posted stay posted.
int click_at(ActuatorPlatform& platform, double x, double y);

// Move, then one right click (a context menu). 0 on success, 1 when an event could not be
// created or delivered.
int right_click_at(ActuatorPlatform& platform, double x, double y);

// Performs `kind` at (x, y): 0 on success, 1 when an event could not be created.
int perform_pointer(ActuatorPlatform& platform, pointer_kind kind, double x, double y);

// The wheel delta posted for a scroll of `delta_y` pixels: nearest integer, halves away from
// zero, held inside the signed 32-bit range so a huge amount never wraps into the opposite
// direction; NaN has no direction and gives 0.
std::int32_t read_wheel_delta(double delta_y);

// Moves to (x, y), posts one pixel scroll-wheel event and writes the scroll result line.
// 0 on success, 1 (nothing written) when an event could not be created.
int scroll_at(ActuatorPlatform& platform, double x, double y, double delta_y);

}  // namespace tapdeck
