#include "windows/kwin/plasma_window_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

constexpr ScreenRect kFrame{100, 120, 302, 225};

void expect_frame(const WindowFacts& facts) {
  ASSERT_TRUE(facts.frame.has_value());
  EXPECT_EQ(facts.frame->x, kFrame.x);
  EXPECT_EQ(facts.frame->y, kFrame.y);
  EXPECT_EQ(facts.frame->width, kFrame.width);
  EXPECT_EQ(facts.frame->height, kFrame.height);
}

struct StateCase {
  const char* name;
  std::uint32_t state;
  bool shown;
  std::int32_t layer;
};

class PlasmaStateTest : public testing::TestWithParam<StateCase> {};

// Every case is found with its frame; only some are shown on the ordinary layer.
TEST_P(PlasmaStateTest, DecidesVisibility) {
  PlasmaWindowFacts plasma;
  plasma.state = GetParam().state;
  plasma.geometry = kFrame;
  std::optional<WindowFacts> facts = describe_plasma_window(plasma, {"one"});
  ASSERT_TRUE(facts.has_value());
  expect_frame(*facts);
  EXPECT_EQ(facts->shown, GetParam().shown);
  EXPECT_EQ(facts->layer, GetParam().layer);
}

// Bits KWin sets on ordinary windows (active 1, maximized 4, fullscreen 8,
// on all desktops 64, what the window allows: closeable .. fullscreenable
// 0xf00, shadeable, movable, resizable, desktop changeable) must not hide them.
constexpr std::uint32_t kAllowedActions = 0xf00 | 0x2000 | 0x8000 | 0x10000 | 0x20000;

INSTANTIATE_TEST_SUITE_P(
    States, PlasmaStateTest,
    testing::Values(StateCase{"plain", 0, true, 0},
                    StateCase{"active_maximized_all_desktops", 1 | 4 | 64, true, 0},
                    StateCase{"fullscreen_with_allowed_actions", 8 | kAllowedActions, true, 0},
                    StateCase{"minimized", kPlasmaMinimized, false, 0},
                    StateCase{"minimized_while_active", kPlasmaMinimized | 1, false, 0},
                    StateCase{"shaded", kPlasmaShaded, false, 0},
                    StateCase{"kept_above", kPlasmaKeepAbove, true, kPlasmaLayerAbove},
                    StateCase{"kept_below", kPlasmaKeepBelow, true, kPlasmaLayerBelow}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

struct DesktopCase {
  const char* name;
  std::vector<std::string> window_desktops;
  std::uint32_t state;
  std::vector<std::string> current;
  bool shown;
};

class PlasmaDesktopTest : public testing::TestWithParam<DesktopCase> {};

TEST_P(PlasmaDesktopTest, OnlyWindowsOfACurrentDesktopAreShown) {
  PlasmaWindowFacts plasma;
  plasma.geometry = kFrame;
  plasma.desktops = GetParam().window_desktops;
  plasma.state = GetParam().state;
  std::optional<WindowFacts> facts = describe_plasma_window(plasma, GetParam().current);
  ASSERT_TRUE(facts.has_value());
  expect_frame(*facts);
  EXPECT_EQ(facts->shown, GetParam().shown);
}

// Unknown desktops (KWin told none for the window, or none is current)
// never hide a window.
INSTANTIATE_TEST_SUITE_P(
    Desktops, PlasmaDesktopTest,
    testing::Values(DesktopCase{"on_the_current", {"one"}, 0, {"one"}, true},
                    DesktopCase{"on_another", {"two"}, 0, {"one"}, false},
                    DesktopCase{"on_several_one_current", {"two", "one"}, 0, {"one"}, true},
                    DesktopCase{"on_all_desktops", {"two"}, kPlasmaOnAllDesktops, {"one"}, true},
                    DesktopCase{"window_desktops_unknown", {}, 0, {"one"}, true},
                    DesktopCase{"current_unknown", {"two"}, 0, {}, true},
                    DesktopCase{
                        "minimized_on_the_current", {"one"}, kPlasmaMinimized, {"one"}, false}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

TEST(PlasmaWindowFacts, WithoutGeometryTheWindowHasNoFrameYet) {
  PlasmaWindowFacts plasma;
  std::optional<WindowFacts> facts = describe_plasma_window(plasma, {});
  ASSERT_TRUE(facts.has_value());
  EXPECT_FALSE(facts->frame.has_value());
  EXPECT_FALSE(facts->content.contains(0, 0));
}

TEST(PlasmaWindowFacts, AnUnmappedWindowHasNoFacts) {
  PlasmaWindowFacts plasma;
  plasma.geometry = kFrame;
  plasma.unmapped = true;
  EXPECT_FALSE(describe_plasma_window(plasma, {}).has_value());
}

// A native window knows nothing of its place: its content is the frame KWin
// gives, and its extents are relative to it.
TEST(PlasmaWindowFacts, ANativeWindowIsPlacedByItsFrame) {
  PlasmaWindowFacts plasma;
  plasma.id = 7;
  plasma.pid = 4321;
  plasma.title = "Editor";
  plasma.geometry = kFrame;
  plasma.state = kPlasmaActive;
  std::optional<WindowFacts> facts = describe_plasma_window(plasma, {});
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->id, 7u);
  EXPECT_EQ(facts->x11_id, 0u);
  EXPECT_EQ(facts->pid, 4321u);
  EXPECT_EQ(facts->title, "Editor");
  EXPECT_TRUE(facts->content_relative);
  EXPECT_TRUE(facts->content.contains(kFrame.x, kFrame.y));
  EXPECT_FALSE(facts->content.contains(kFrame.x + kFrame.width, kFrame.y));
  EXPECT_TRUE(facts->focused);
  EXPECT_FALSE(facts->opacity.has_value());
}

// The uuid tells a window from the one a restarted KWin gives its id; a
// KWin too old to tell uuids leaves the id in its run.
TEST(PlasmaWindowIdentity, TheUuidElseTheIdInItsRun) {
  PlasmaWindowFacts facts;
  facts.id = 3;
  EXPECT_EQ(plasma_window_identity(facts, "812.4410"), "kwin 812.4410/3");
  EXPECT_NE(plasma_window_identity(facts, "812.4410"), plasma_window_identity(facts, "907.5120"));
  facts.uuid = "{1b0f6c1e-5d7a-4c39-9d1e-6f0e2b7c8a41}";
  EXPECT_EQ(plasma_window_identity(facts, "812.4410"),
            "kwin {1b0f6c1e-5d7a-4c39-9d1e-6f0e2b7c8a41}");
}

}  // namespace
}  // namespace desktop
