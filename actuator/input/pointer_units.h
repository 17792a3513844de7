#pragma once

#include <cstdint>
#include <optional>

namespace tapdeck {

// No desktop has a pixel wheel that every toolkit honours: a scroll becomes
// wheel notches, the same number on every desktop so that a delta scrolls
// alike on all. One notch is taken to be worth about what one wheel notch
// scrolls in a GTK list (about 60 px), rounded to the nearest notch, halves
// away from zero. The count is capped so that an absurd delta cannot keep
// the tool posting for minutes.
inline constexpr int kPixelsPerWheelClick = 60;
inline constexpr int kMaxWheelClicks = 1000;

// Signed number of wheel clicks for a pixel delta (positive scrolls up).
int wheel_clicks_for_pixels(std::int32_t pixel_delta);

// A screen coordinate as the devices take it: rounded to the nearest pixel
// and clamped to the 16-bit range of the X protocol (a far point would
// otherwise wrap around onto the screen there). Nothing for NaN and
// infinities.
std::optional<int> pixel_coordinate(double value);

}  // namespace tapdeck
