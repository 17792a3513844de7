/*
 * Checks the geometry that places accessible windows on the root window, using fixed numbers and
 * no display. Tables of cases feed map_window and fit_distance, and each failure prints the case's
 * own description. The shadow test runs the functions in the order they depend on each other:
 * draws_own_shadow decides, shadow_margins derives negative margins, and map_window takes those in
 * place of published extents. The remaining tests cover the conversion in both directions, the
 * choice among candidates and the scale steps.
 */
#include "atspi/windows/window_mapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace tapdeck::atspi {
namespace {

// Sets position and size only; the other fields of ClientWindow stay as its own initialisation
// leaves them.
ClientWindow client_at(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  ClientWindow client;
  client.root_x = x;
  client.root_y = y;
  client.width = width;
  client.height = height;
  return client;
}

TEST(WindowMapping, MapsReportedCoordinatesToDevicePixels) {
  struct Case {
    const char* what;
    Extents frame;
    ClientWindow client;
    std::optional<FrameExtents> published;
    bool window_relative;
    WindowMapping expected;
  };
  // Without published extents, a small surplus is split evenly: 365 - 355 = 10 gives 5 a side, so
  // x is 457 + 5 = 462. At scale 2 the surplus is taken after scaling: 610 - 2 * 300 = 10, again
  // 5. Published extents count only where they explain the difference: 405 - 25 - 25 = 355 moves x
  // to 425, while the GTK 3 buffer already equals its client and stays at 74. A surplus of 100 is
  // no margin, so the origin stays at the client's corner.
  const Case cases[] = {
      {"screen coordinates, no scale",
       {100, 50, 400, 300},
       client_at(100, 50, 400, 300),
       std::nullopt,
       false,
       {0, 0, 1}},
      {"GDK_SCALE=2: logical screen coordinates",
       {50, 25, 400, 300},
       client_at(100, 50, 800, 600),
       std::nullopt,
       false,
       {0, 0, 2}},
      {"QT_SCALE_FACTOR=1.5",
       {10, 10, 200, 100},
       client_at(15, 15, 300, 150),
       std::nullopt,
       false,
       {0, 0, 1.5}},
      {"GTK 4 without decorations of its own",
       {0, 0, 420, 560},
       client_at(30, 40, 420, 560),
       std::nullopt,
       true,
       {30, 40, 1}},
      {"GTK 4 resize borders, nothing published",
       {0, 0, 355, 494},
       client_at(457, 276, 365, 504),
       std::nullopt,
       true,
       {462, 281, 1}},
      {"GTK 4 shadows published",
       {0, 0, 355, 494},
       client_at(400, 200, 405, 556),
       FrameExtents{25, 25, 20, 42},
       true,
       {425, 220, 1}},
      {"GTK 4 at scale 2 with resize borders",
       {0, 0, 300, 200},
       client_at(0, 0, 610, 410),
       std::nullopt,
       true,
       {5, 5, 2}},
      // GNOME Shell, native windows placed by their buffer (shadows included),
      // as measured with gnome-shell 43: GTK 4 reports its frame, GTK 3 its buffer.
      {"GTK 4 on GNOME Shell: extents from the frame",
       {0, 0, 300, 237},
       client_at(486, 88, 328, 266),
       FrameExtents{14, 14, 12, 17},
       true,
       {500, 100, 1}},
      {"GTK 3 on GNOME Shell: extents from the buffer",
       {0, 0, 352, 289},
       client_at(74, 77, 352, 289),
       FrameExtents{26, 26, 23, 29},
       true,
       {74, 77, 1}},
      {"a window of another size is no margin",
       {0, 0, 300, 200},
       client_at(10, 10, 400, 300),
       std::nullopt,
       true,
       {10, 10, 1}},
  };
  for (const Case& c : cases) {
    const WindowMapping mapping = map_window(c.frame, c.client, c.published, c.window_relative);
    // These checks are not fatal, so one run reports each wrong field of each wrong case.
    EXPECT_DOUBLE_EQ(mapping.origin_x, c.expected.origin_x) << c.what;
    EXPECT_DOUBLE_EQ(mapping.origin_y, c.expected.origin_y) << c.what;
    EXPECT_DOUBLE_EQ(mapping.scale, c.expected.scale) << c.what;
  }
}

// GTK 3 with a header bar on KWin, as measured: a 352x299 surface with its
// shadow (26 px on the sides, 23 above, 29 below) around the 300x247 frame
// KWin gives; the header bar, its first child, starts at (26, 23).
TEST(WindowMapping, PlacesAWindowThatDrawsItsOwnShadowByItsContent) {
  const Extents surface{0, 0, 352, 299};
  const ClientWindow frame = client_at(490, 388, 300, 247);
  // Fatal on purpose: margins have no meaning for a window that draws no shadow.
  ASSERT_TRUE(draws_own_shadow(surface, frame));
  // The content's origin gives left and top, and the rest of the surplus gives right and bottom:
  // 352 - 300 - 26 = 26 and 299 - 247 - 23 = 29, all negated.
  const FrameExtents margins = shadow_margins(surface, frame, 26, 23);
  EXPECT_EQ((std::vector<std::int32_t>{margins.left, margins.right, margins.top, margins.bottom}),
            (std::vector<std::int32_t>{-26, -26, -23, -29}));
  // The negative margins move the origin outside the frame, to 490 - 26 = 464 and 388 - 23 = 365.
  // Reported (26, 70) then lands on 490 and 435.
  const WindowMapping mapping = map_window(surface, frame, margins, true);
  // The OK button the toolkit reports at (26, 70) sits 47 px below the
  // frame's top, under the header bar.
  EXPECT_DOUBLE_EQ(mapping.device_x(26), 490);
  EXPECT_DOUBLE_EQ(mapping.device_y(70), 388 + 47);
  EXPECT_DOUBLE_EQ(mapping.scale, 1);
  // A window as large as its frame, or one size larger only, has no shadow of its own.
  EXPECT_FALSE(draws_own_shadow({0, 0, 300, 247}, frame));
  EXPECT_FALSE(draws_own_shadow({0, 0, 352, 247}, frame));
}

TEST(WindowMapping, ConvertsBothWays) {
  // Device x is 462 + 10 * 2 = 482. The way back is exact for negative input too: -3 becomes 275,
  // and (275 - 281) / 2 is -3.
  const WindowMapping mapping{462, 281, 2};
  EXPECT_DOUBLE_EQ(mapping.device_x(10), 482);
  EXPECT_DOUBLE_EQ(mapping.device_y(10), 301);
  EXPECT_DOUBLE_EQ(mapping.reported_x(mapping.device_x(37)), 37);
  EXPECT_DOUBLE_EQ(mapping.reported_y(mapping.device_y(-3)), -3);
}

TEST(WindowMapping, FitsWindowsToTheirXWindowByGeometry) {
  // Its right edge is at 895 and its bottom edge at 562, which the distances below are counted
  // from.
  const ClientWindow dialog = client_at(385, 481, 510, 81);
  struct Case {
    const char* what;
    Extents frame;
    bool window_relative;
    // Zero is a perfect fit, whereas nullopt means that the window cannot be the one shown.
    std::optional<std::int32_t> expected;
  };
  // With title bar and borders the edges differ by 1 + 20 + 1 + 1 = 23. At scale 2 the frame
  // becomes {384, 480, 510, 80}, off by 1 + 1 + 1 + 2 = 5. Sizes alone give 10 + 10 = 20.
  const Case cases[] = {
      {"the same rectangle", {385, 481, 510, 81}, false, 0},
      {"with the window manager's title bar and borders", {384, 461, 512, 102}, false, 23},
      {"inside resize borders", {390, 486, 500, 71}, false, 20},
      {"another window of the process", {100, 100, 510, 81}, false, std::nullopt},
      {"a window of another size", {385, 481, 300, 81}, false, std::nullopt},
      {"at scale 2", {192, 240, 255, 40}, false, 5},
      {"window-relative: sizes only", {0, 0, 500, 71}, true, 20},
      {"window-relative of another size", {0, 0, 200, 71}, true, std::nullopt},
      {"no size", {385, 481, 0, 0}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_distance(c.frame, dialog, c.window_relative), c.expected) << c.what;
  }
}

TEST(WindowMapping, BestFitPrefersTheNearestThenTheTitledAlike) {
  // Only the addresses matter here; the candidates' values are not read.
  int far = 0, near = 0, near_titled = 0, misfit = 0;
  BestFit<int> fits;
  EXPECT_EQ(fits.best(), nullptr);
  fits.offer(&far, 30, true);
  fits.offer(&misfit, std::nullopt, true);
  fits.offer(&near, 4, false);
  fits.offer(&near_titled, 4, true);
  EXPECT_EQ(fits.best(), &near_titled);
  // The title breaks ties but cannot outweigh distance: the pair {30, false} is not less than {4,
  // false}, so the last offer changes nothing.
  fits.offer(&far, 30, true);
  EXPECT_EQ(fits.best(), &near_titled);
}

TEST(WindowMapping, ScaleIsOneUnlessClearlyLarger) {
  EXPECT_EQ(scale_between(355, 365), 1);
  // A ratio of 1.3 is below the first accepted factor, 1.5, and counts as no scaling.
  EXPECT_EQ(scale_between(400, 520), 1);
  EXPECT_EQ(scale_between(400, 800), 2);
  // 601 / 400 is 1.5025, which goes to the nearest quarter step.
  EXPECT_EQ(scale_between(400, 601), 1.5);
  // A zero size on either side gives no usable ratio, so the scale falls back to 1.
  EXPECT_EQ(scale_between(0, 800), 1);
  EXPECT_EQ(scale_between(400, 0), 1);
}

}  // namespace
}  // namespace tapdeck::atspi
