/*
 * Turns pixel distances and floating-point positions into the whole, bounded numbers that input
 * devices take.
 */
#include "input/pointer_units.h"

#include <algorithm>
#include <cmath>

namespace tapdeck {

int wheel_clicks_for_pixels(std::int32_t pixel_delta) {
  long long clicks = std::llround(static_cast<double>(pixel_delta) / kPixelsPerWheelClick);
  // 2147483647 / 60 rounds to 35791394, which is cut to 1000.
  return static_cast<int>(std::clamp<long long>(clicks, -kMaxWheelClicks, kMaxWheelClicks));
}

std::optional<int> pixel_coordinate(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Clamping comes before lround, whose result is unspecified for values outside the range of
  // long, such as 1e308.
  double clamped = std::clamp(value, -32768.0, 32767.0);
  return static_cast<int>(std::lround(clamped));
}

}  // namespace tapdeck
