/*
 * Checks the report parser and the placement of content on a surface, using fixed text and
 * rectangles. The first test mixes well-formed and malformed lines in one report, and the second
 * takes four decoration layouts through placed_on_surface.
 */
#include "windows/kwin/kwin_surfaces.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

// Lives in the unnamed namespace, where argument-dependent lookup from inside gtest does not find
// it. The tests therefore write EXPECT_TRUE(a == b) for rectangles instead of EXPECT_EQ.
bool operator==(const ScreenRect& a, const ScreenRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(KwinSurfaces, ReadsTheScriptsReport) {
  const std::vector<KwinSurface> read = parse_kwin_surfaces(
      "{baa07a09} 430 213 420 597 430 250 420 560\n"
      "{870461c2} 456 234 420 607 430 211 472 659\n"
      "{short} 1 2 3 4 5 6 7\n"      // a number missing
      "{extra} 1 2 3 4 5 6 7 8 9\n"  // one too many
      "{empty} 0 0 0 0 0 0 0 0\n"    // no size: not mapped yet
      "{word} 1 2 three 4 5 6 7 8\n"
      "\n"
      "{negative} -1280 -20 640 480 -1280 0 640 460");  // left of the primary screen
  // The first two lines and the last one remain. The last has no newline, yet getline still
  // returns it, and its negative coordinates pass because only width and height must be positive.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].uuid, "{baa07a09}");
  EXPECT_TRUE(read[0].frame == (ScreenRect{430, 213, 420, 597}));
  EXPECT_TRUE(read[0].buffer == (ScreenRect{430, 250, 420, 560}));
  EXPECT_EQ(read[1].uuid, "{870461c2}");
  EXPECT_EQ(read[2].uuid, "{negative}");
  EXPECT_TRUE(read[2].buffer == (ScreenRect{-1280, 0, 640, 460}));
  EXPECT_TRUE(parse_kwin_surfaces("").empty());
}

// Measured on KWin 5.27 with GTK 3 windows.
TEST(KwinSurfaces, PlacesTheContentOnTheSurface) {
  struct Case {
    const char* name;
    ScreenRect frame;
    ScreenRect buffer;
    std::optional<EdgeInsets> shadows;
  } cases[] = {
      {"Breeze: a 37 px title bar, no borders", {430, 213, 420, 597}, {430, 250, 420, 560}, {}},
      {"Aurorae: a 29 px title bar, 4 px borders", {426, 221, 428, 593}, {430, 250, 420, 560}, {}},
      {"no decorations", {430, 232, 420, 560}, {430, 232, 420, 560}, {}},
      {"a header bar and the toolkit's shadow",
       {456, 234, 420, 607},
       {430, 211, 472, 659},
       EdgeInsets{26, 26, 23, 29}},
  };
  for (const Case& c : cases) {
    // Starts out as describe_plasma_window leaves a native window: content equal to the frame,
    // extents relative to the content.
    WindowFacts native;
    native.frame = c.frame;
    native.content = c.frame;
    native.content_relative = true;
    const WindowFacts placed = placed_on_surface(native, {"{u}", c.frame, c.buffer});
    EXPECT_TRUE(placed.content == c.buffer) << c.name;
    EXPECT_TRUE(placed.frame && *placed.frame == c.frame) << c.name;
    EXPECT_TRUE(placed.content_relative) << c.name;
    // An ASSERT, because the shadows are dereferenced below and must be present whenever the case
    // expects them.
    ASSERT_EQ(placed.shadows.has_value(), c.shadows.has_value()) << c.name;
    if (c.shadows) {
      EXPECT_EQ((std::vector<std::int32_t>{placed.shadows->left, placed.shadows->right,
                                           placed.shadows->top, placed.shadows->bottom}),
                (std::vector<std::int32_t>{c.shadows->left, c.shadows->right, c.shadows->top,
                                           c.shadows->bottom}))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace desktop
