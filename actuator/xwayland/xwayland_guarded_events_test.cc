/*
 * Tests the scene rule, then the guard that refuses events when they are created, placed over the
 * simulated events. Here a single guard lives as long as the test's platform, so the scene it
 * reads at its first need serves every later command of that test. Changes to the scene must
 * therefore come before the first run. Refusals show up as exit status 1, empty output and an
 * empty list of posted events.
 */
#include "xwayland/xwayland_guarded_events.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

// An active X window at (100,100) 200x100; a plain X window above it at
// (250,150) 200x100; an unmapped one covering everything; a popup menu.
XwaylandScene desktop_scene() {
  XwaylandScene scene;
  scene.has_active = true;
  // The popup stands apart from the other viewable windows, so (510,510) tests the
  // override-redirect rule by itself, without any overlap.
  scene.bottom_to_top = {
      {.x = 100, .y = 100, .width = 200, .height = 100, .viewable = true, .holds_active = true},
      {.x = 250, .y = 150, .width = 200, .height = 100, .viewable = true},
      {.x = 0, .y = 0, .width = 1280, .height = 1024, .viewable = false},
      {.x = 500, .y = 500, .width = 50, .height = 80, .viewable = true, .override_redirect = true},
  };
  return scene;
}

TEST(XwaylandScene, APointIsReachableOnlyOnTheActiveWindowOrAPopup) {
  // Besides plain hits and misses, the table covers the half-open right edge (100 + 200 = 300 is
  // outside), rounding to the nearest pixel, and coordinates that are not finite, which must be
  // refused before they are compared with any window.
  struct Case {
    const char* name;
    double x, y;
    bool reachable;
  } cases[] = {
      {"inside the active window", 150, 150, true},
      {"its top-left pixel", 100, 100, true},
      {"just past its right edge", 300, 120, false},
      {"rounded into it", 99.6, 100, true},
      {"where another X window covers it", 260, 160, false},
      {"a popup menu", 510, 510, true},
      {"no X window: a native window or the background", 800, 800, false},
      {"not a number", NAN, 150, false},
      {"infinite", 150, INFINITY, false},
  };
  const XwaylandScene scene = desktop_scene();
  for (const Case& c : cases) EXPECT_EQ(point_reachable(scene, c.x, c.y), c.reachable) << c.name;
}

TEST(XwaylandScene, NothingIsReachableWhileANativeWindowHasTheFocus) {
  XwaylandScene scene = desktop_scene();
  scene.has_active = false;
  EXPECT_FALSE(point_reachable(scene, 150, 150));
  EXPECT_FALSE(point_reachable(scene, 510, 510));
  EXPECT_FALSE(keyboard_reachable(scene));
  EXPECT_TRUE(keyboard_reachable(desktop_scene()));
}

// The whole tool over a guarded sim: what a command prints and posts.
class GuardedPlatform : public SimActuatorPlatform {
 public:
  // sim_events belongs to the base class and so exists before the guard that refers to it. The
  // reader runs later, when an event first needs the scene.
  GuardedPlatform()
      : guarded(sim_events, [this] {
          ++scene_reads;
          return scene;
        }) {}
  ActuatorEvents& events() override { return guarded; }

  std::optional<XwaylandScene> scene = desktop_scene();
  int scene_reads = 0;
  // Declared after scene and scene_reads, which its reader uses, so it is built after them and
  // destroyed before them.
  XwaylandGuardedEvents guarded;
};

class XwaylandGuardedEventsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(desk.live_references(), 0);
    EXPECT_EQ(desk.reference_errors(), 0);
  }
  // Uses the same desk each time, so posted events and the guard's stored scene carry over between
  // calls within a test.
  int run(std::initializer_list<const char*> operands) {
    std::vector<const char*> argv = {"tapdeck"};
    argv.insert(argv.end(), operands.begin(), operands.end());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    return run_tapdeck(argc, argv.data(), desk);
  }
  GuardedPlatform desk;
};

TEST_F(XwaylandGuardedEventsTest, ActsOnTheActiveXwaylandWindow) {
  EXPECT_EQ(run({"click", "150", "150"}), 0);
  // The move, the press and the release of one click.
  EXPECT_EQ(desk.sim_events.posted.size(), 3u);
  EXPECT_EQ(run({"scroll", "150", "150", "120"}), 0);
  EXPECT_EQ(run({"shortcut", "CTRL+S"}), 0);
  // Three commands and one read, because all of them went through the same guard.
  EXPECT_EQ(desk.scene_reads, 1) << "the scene is read once per run";
}

TEST_F(XwaylandGuardedEventsTest, FailsWithoutALineWhereNoXwaylandWindowTakesTheEvents) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> operands;
  } cases[] = {
      {"click on a native window", {"click", "800", "800"}},
      {"double click under another window", {"smart-double-click", "260", "160", "OK"}},
      {"scroll", {"scroll", "800", "800", "-120"}},
      {"move", {"smart-move", "800", "800", "OK"}},
  };
  // The first case makes the guard read the scene, and the other three are judged by that stored
  // copy.
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.operands), 1) << c.name;
  }
  EXPECT_EQ(desk.output, "");
  EXPECT_TRUE(desk.sim_events.posted.empty());
}

TEST_F(XwaylandGuardedEventsTest, KeysFailWhileANativeWindowHasTheFocus) {
  // Set before any command runs, since the guard would not notice a change after its first read.
  desk.scene->has_active = false;
  EXPECT_EQ(run({"key", "ENTER"}), 1);
  EXPECT_EQ(run({"shortcut", "CTRL+SHIFT+Z"}), 1);
  EXPECT_EQ(run({"paste"}), 1);
  EXPECT_EQ(desk.output, "");
  EXPECT_TRUE(desk.sim_events.posted.empty());
}

TEST_F(XwaylandGuardedEventsTest, FailsWithoutAnXServer) {
  desk.scene.reset();
  EXPECT_EQ(run({"click", "150", "150"}), 1);
  EXPECT_EQ(run({"key", "A"}), 1);
  EXPECT_EQ(desk.output, "");
}

TEST(XwaylandGuardedEvents, NeverRefusesAReleaseNorAWheelAfterAnAllowedMove) {
  SimClock clock;
  SimActuatorEvents sim(clock);
  XwaylandGuardedEvents guarded(sim, [] { return std::optional<XwaylandScene>(XwaylandScene{}); });
  // Releases pass although this scene has no active window and (800,800) lies on nothing.
  EventRef up = guarded.create_mouse_event(MouseEventType::left_mouse_up, 800, 800);
  EventRef key_up = guarded.create_keyboard_event(36, false);
  EXPECT_NE(up, nullptr);
  EXPECT_NE(key_up, nullptr);
  // The release created above does not count as an allowed move, so the wheel is still refused.
  EXPECT_EQ(guarded.create_scroll_event(120), nullptr) << "no move was allowed first";
  // Events created directly belong to the test, which has to give them back through the guard.
  guarded.release_event(up);
  guarded.release_event(key_up);
}

}  // namespace
}  // namespace tapdeck
