/*
 * Checks how KWin's state bits, desktops and geometry decide whether a window is found and
 * visible. Each test fills a PlasmaWindowFacts by hand, as the event handlers would, and mostly
 * reads the result through window_state, so the description and paneprobe's visibility rules are
 * tested together. Two tables drive the parameterized tests, one varying the state bits and the
 * other the desktops; the single tests at the end cover windows that are not found.
 */
#include "kwin/plasma_window_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paneprobe.h"

namespace paneprobe {
namespace {

// Four different numbers, so a swapped coordinate or size shows up in the comparisons.
constexpr WindowBounds kFrame{100, 120, 302, 225};

struct StateCase {
  const char* name;
  std::uint32_t state;
  bool visible;
};

class PlasmaStateTest : public testing::TestWithParam<StateCase> {};

// Every case is found with its frame; only some are visible.
TEST_P(PlasmaStateTest, DecidesVisibility) {
  PlasmaWindowFacts facts;
  facts.state = GetParam().state;
  facts.geometry = kFrame;
  // The window names no desktop of its own, which counts as being on the current one, so the state
  // bits alone decide these cases.
  WindowState state = window_state(describe_plasma_window(facts, {"one"}));
  EXPECT_TRUE(state.found);
  EXPECT_EQ(state.visible, GetParam().visible);
  EXPECT_EQ(state.x, kFrame.x);
  EXPECT_EQ(state.y, kFrame.y);
  EXPECT_EQ(state.width, kFrame.width);
  EXPECT_EQ(state.height, kFrame.height);
}

// Bits KWin sets on ordinary windows (active 1, maximized 4, fullscreen 8,
// on all desktops 64, what the window allows: closeable .. fullscreenable
// 0xf00, shadeable, movable, resizable, desktop changeable) must not hide them.
constexpr std::uint32_t kAllowedActions = 0xf00 | 0x2000 | 0x8000 | 0x10000 | 0x20000;

// The lambda makes each case's name part of the test name. GoogleTest accepts only letters, digits
// and underscores there and needs every name to be unique.
INSTANTIATE_TEST_SUITE_P(
    States, PlasmaStateTest,
    testing::Values(StateCase{"plain", 0, true},
                    StateCase{"active_maximized_all_desktops", 1 | 4 | 64, true},
                    StateCase{"fullscreen_with_allowed_actions", 8 | kAllowedActions, true},
                    StateCase{"minimized", kPlasmaMinimized, false},
                    StateCase{"minimized_while_active", kPlasmaMinimized | 1, false},
                    StateCase{"shaded", kPlasmaShaded, false},
                    StateCase{"kept_above", kPlasmaKeepAbove, false},
                    StateCase{"kept_below", kPlasmaKeepBelow, false}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// window_desktops are those the window is on and current those being shown. The state is included
// because the all-desktops bit overrides a mismatch, while minimized hides a window even when the
// desktops match.
struct DesktopCase {
  const char* name;
  std::vector<std::string> window_desktops;
  std::uint32_t state;
  std::vector<std::string> current;
  bool visible;
};

class PlasmaDesktopTest : public testing::TestWithParam<DesktopCase> {};

TEST_P(PlasmaDesktopTest, OnlyWindowsOfACurrentDesktopAreVisible) {
  PlasmaWindowFacts facts;
  facts.geometry = kFrame;
  facts.desktops = GetParam().window_desktops;
  facts.state = GetParam().state;
  WindowState state = window_state(describe_plasma_window(facts, GetParam().current));
  // A window on another desktop is still found; only its visibility changes.
  EXPECT_TRUE(state.found);
  EXPECT_EQ(state.visible, GetParam().visible);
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

TEST(PlasmaWindowFacts, WithoutGeometryTheWindowIsNotFoundYet) {
  PlasmaWindowFacts facts;
  // The description exists here, but its bounds are still the defaults, and window_state takes
  // such a window as not found.
  WindowState state = window_state(describe_plasma_window(facts, {}));
  EXPECT_FALSE(state.found);
  EXPECT_FALSE(state.visible);
}

TEST(PlasmaWindowFacts, AnUnmappedWindowHasNoDescription) {
  PlasmaWindowFacts facts;
  facts.geometry = kFrame;
  facts.unmapped = true;
  // Checked on the description itself, since window_state would not tell a missing description
  // from one without usable bounds.
  EXPECT_FALSE(describe_plasma_window(facts, {}).has_value());
}

}  // namespace
}  // namespace paneprobe
