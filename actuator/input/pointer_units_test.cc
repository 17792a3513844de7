/*
 * Checks both conversions through tables of inputs and expected results, with the weight on
 * halves, range ends and non-finite values. Each input is streamed into its failure message, since
 * the loops run on after a mismatch.
 */
#include "input/pointer_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tapdeck {
namespace {

TEST(WheelClicks, PixelsRoundToTheNearestClickHalvesAwayFromZero) {
  struct Case {
    std::int32_t pixels;
    int clicks;
  };
  // 29 / 60 is about 0.48 and gives no click, while 30 / 60 is exactly a half and gives one. The
  // two int32 limits land on the cap.
  const Case cases[] = {
      {1, 0},
      {29, 0},
      {-29, 0},
      {30, 1},
      {-30, -1},
      {60, 1},
      {89, 1},
      {90, 2},
      {-120, -2},
      {600, 10},
      {-600, -10},
      {std::numeric_limits<std::int32_t>::max(), kMaxWheelClicks},
      {std::numeric_limits<std::int32_t>::min(), -kMaxWheelClicks},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wheel_clicks_for_pixels(c.pixels), c.clicks) << c.pixels;
  }
}

TEST(PixelCoordinate, RoundsAndClampsToTheProtocolRange) {
  struct Case {
    double value;
    int expected;
  };
  // 65636 is 100 more than 65536, so it would come out as 100 if it were cut to 16 bits instead of
  // clamped.
  const Case cases[] = {
      {100.004, 100}, {100.5, 101},   {-0.4, 0},      {-10.5, -11},
      {1e6, 32767},   {-1e6, -32768}, {65636, 32767}, {1e308, 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_coordinate(c.value), c.expected) << c.value;
  }
}

TEST(PixelCoordinate, NotANumberAndInfinitiesHaveNoPosition) {
  for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(pixel_coordinate(value).has_value()) << value;
  }
}

}  // namespace
}  // namespace tapdeck
