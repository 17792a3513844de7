/*
 * Tests two layers. The scene rule is checked on its own with a fixed desktop, then the guard is
 * checked in front of a recording device that writes each call it gets into a log.
 * GuardedPlatform::run carries a whole command through DeviceActuatorEvents, the guard and the
 * recorder, and tears that chain down before it returns, so the log also holds what is let go at
 * the end. The log grows from run to run within a test, while scene_reads starts again at zero.
 * The last fixture calls the guard's verbs directly or posts single events through it.
 */
#include "xwayland/xwayland_guarded_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dispatch.h"
#include "input/device_actuator_events.h"
#include "input/recording_device.h"
#include "sim/sim_actuator_platform.h"

namespace tapdeck {
namespace {

// An active X window at (100,100) 200x100; a plain X window above it at
// (250,150) 200x100; an unmapped one covering everything; a popup menu.
XwaylandScene desktop_scene() {
  XwaylandScene scene;
  scene.has_active = true;
  // Order matters, as the last entry is the topmost. The unmapped window lies above the first two,
  // so a lookup that forgot to skip it would refuse (150,150) as well.
  scene.bottom_to_top = {
      {.x = 100, .y = 100, .width = 200, .height = 100, .viewable = true, .holds_active = true},
      {.x = 250, .y = 150, .width = 200, .height = 100, .viewable = true},
      {.x = 0, .y = 0, .width = 1280, .height = 1024, .viewable = false},
      {.x = 500, .y = 500, .width = 50, .height = 80, .viewable = true, .override_redirect = true},
  };
  return scene;
}

TEST(XwaylandScene, APointIsReachableOnlyOnTheActiveWindowOrAPopup) {
  // The edges follow from the rectangles: the active window spans x 100 to 299, so 300 is outside,
  // and 99.6 rounds to 100, which is inside. The point (260,160) lies in both overlapping windows,
  // and the upper one, which is not active, decides. At (800,800) there is just the unmapped
  // window, which does not count.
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
  // The first window keeps holds_active, so has_active alone must turn every answer to false, even
  // the one for the popup at (510,510).
  scene.has_active = false;
  EXPECT_FALSE(point_reachable(scene, 150, 150));
  EXPECT_FALSE(point_reachable(scene, 510, 510));
  EXPECT_FALSE(keyboard_reachable(scene));
  EXPECT_TRUE(keyboard_reachable(desktop_scene()));
}

using Calls = std::vector<std::string>;

// The XTest device's calls, without its closing: the guard's tests look at
// what reached it while it was open.
DeviceLog log_left_open() {
  DeviceLog log;
  log.note_closing = false;
  return log;
}

// The whole tool, as main builds it for such a desktop: the device events
// over the guard over XTest, one set per run. What a command prints and
// what reached XTest.
class GuardedPlatform : public SimActuatorPlatform {
 public:
  // Runs one command as a process of its own would: a new event chain and a new guard each time,
  // so the scene is read afresh and nothing held carries over from an earlier run.
  int run(std::initializer_list<const char*> operands) {
    std::vector<const char*> argv = {"tapdeck"};
    argv.insert(argv.end(), operands.begin(), operands.end());
    // Counted before the null pointer is added, so argc covers the strings alone and argv[argc] is
    // null, as main guarantees.
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    scene_reads = 0;
    guarded_events = std::make_unique<DeviceActuatorEvents>([this] {
      return std::make_unique<XwaylandGuardedDevice>(std::make_unique<RecordingDevice>(xtest_log),
                                                     [this] {
                                                       ++scene_reads;
                                                       // Hands out a copy of the member as it is at the
                                                       // moment of reading, so a test sets up its desktop
                                                       // by changing scene before it calls run.
                                                       return scene;
                                                     });
    });
    const int status = run_tapdeck(argc, argv.data(), *this);
    guarded_events.reset();  // the end of the process: what is held is let go
    return status;
  }
  // Valid only while run is at work: guarded_events is null before the first run and again after
  // each one.
  ActuatorEvents& events() override { return *guarded_events; }

  std::optional<XwaylandScene> scene = desktop_scene();
  int scene_reads = 0;
  DeviceLog xtest_log = log_left_open();
  // A second name for the list inside xtest_log, which must therefore be declared first.
  Calls& xtest = xtest_log.calls;
  // Declared last so that it is destroyed first: its callbacks use the scene, the counter and the
  // log above.
  std::unique_ptr<DeviceActuatorEvents> guarded_events;
};

class XwaylandGuardedDeviceTest : public ::testing::Test {
 protected:
  // Holds for every test of the fixture, failed commands included: each accessibility reference
  // taken must have been given back, and none given back wrongly.
  void TearDown() override {
    EXPECT_EQ(desk.sim_accessibility.live_references(), 0);
    EXPECT_EQ(desk.sim_accessibility.reference_errors, 0);
  }
  GuardedPlatform desk;
};

TEST_F(XwaylandGuardedDeviceTest, ActsOnTheActiveXwaylandWindow) {
  EXPECT_EQ(desk.run({"click", "150", "150"}), 0);
  // A click is a move, a press and a release. The press and the release each bring the pointer to
  // their point first, which is why three moves appear around one button down and one button up.
  EXPECT_EQ(desk.xtest,
            (Calls{"move 150,150", "move 150,150", "button down", "move 150,150", "button up"}));
  EXPECT_EQ(desk.scene_reads, 1);
  EXPECT_EQ(desk.run({"scroll", "150", "150", "120"}), 0);
  // Still 1 and not 2, because run sets the counter back to zero and the new guard reads the scene
  // once more.
  EXPECT_EQ(desk.scene_reads, 1);
  EXPECT_EQ(desk.run({"shortcut", "CTRL+S"}), 0);
  EXPECT_EQ(desk.scene_reads, 1) << "the scene is read once per run";
  // The key goes up before its modifier, so the last call names s first and then Control_L.
  EXPECT_EQ(desk.xtest.back(), "up s Control_L");
  EXPECT_NE(desk.output, "");
}

TEST_F(XwaylandGuardedDeviceTest, FailsWithoutALineWhereNoXwaylandWindowTakesTheEvents) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> operands;
  } cases[] = {
      {"click on a native window", {"click", "800", "800"}},
      {"double click under another window", {"smart-double-click", "260", "160", "OK"}},
      {"scroll", {"scroll", "800", "800", "-120"}},
      {"move", {"smart-move", "800", "800", "OK"}},
  };
  // All four commands share one desk, so the two checks after the loop cover every run together:
  // no output and no device call from any of them.
  for (const Case& c : cases) {
    EXPECT_EQ(desk.run(c.operands), 1) << c.name;
  }
  EXPECT_EQ(desk.output, "");
  EXPECT_EQ(desk.xtest, Calls{});
}

// A refused press goes nowhere; the release that follows it still reaches
// XTest, which lets go of nothing it did not press.
TEST_F(XwaylandGuardedDeviceTest, KeysFailWhileANativeWindowHasTheFocus) {
  desk.scene->has_active = false;
  EXPECT_EQ(desk.run({"key", "ENTER"}), 1);
  EXPECT_EQ(desk.run({"shortcut", "CTRL+SHIFT+Z"}), 1);
  EXPECT_EQ(desk.run({"paste"}), 1);
  EXPECT_EQ(desk.output, "");
  // One entry per run, in order. No "down" shows up, which proves that the presses were stopped
  // before the device.
  EXPECT_EQ(desk.xtest, (Calls{"up Return", "up z Shift_L Control_L", "up v Control_L"}));
}

TEST_F(XwaylandGuardedDeviceTest, FailsWithoutAnXServer) {
  // Makes the reader return nullopt, which the guard must treat like a desktop where nothing can
  // be reached.
  desk.scene.reset();
  EXPECT_EQ(desk.run({"click", "150", "150"}), 1);
  EXPECT_EQ(desk.run({"key", "A"}), 1);
  EXPECT_EQ(desk.output, "");
  // The click leaves no trace at all, while the refused key still leaves its release.
  EXPECT_EQ(desk.xtest, Calls{"up a"});
}

class XwaylandGuardedDeviceVerbs : public ::testing::Test {
 protected:
  // The reader keeps its own copy of the scene, so the guard does not depend on the argument's
  // lifetime. Guards made in one test write to the same log.
  XwaylandGuardedDevice guard(XwaylandScene scene) {
    return XwaylandGuardedDevice(std::make_unique<RecordingDevice>(xtest_log),
                                 [scene] { return std::optional<XwaylandScene>(scene); });
  }
  DeviceLog xtest_log = log_left_open();
  Calls& xtest = xtest_log.calls;
};

TEST_F(XwaylandGuardedDeviceVerbs, NeverRefusesAReleaseNorAWheelAfterAnAllowedMove) {
  // A default scene has no active window and no windows at all, so whatever gets through here does
  // so without regard to the scene.
  XwaylandGuardedDevice nothing_reachable = guard(XwaylandScene{});
  EXPECT_TRUE(nothing_reachable.button_up(PointerButton::left));
  EXPECT_TRUE(nothing_reachable.keys_up({XKB_KEY_Return}));
  EXPECT_FALSE(nothing_reachable.move_pointer(150, 150));
  EXPECT_FALSE(nothing_reachable.turn_wheel(1)) << "no move was allowed first";
  EXPECT_FALSE(nothing_reachable.button_down(PointerButton::left)) << "nor for the button";
  EXPECT_EQ(xtest, (Calls{"button up", "up Return"}));

  xtest.clear();
  XwaylandGuardedDevice desktop = guard(desktop_scene());
  EXPECT_TRUE(desktop.move_pointer(150, 150));
  // A refused move does not withdraw the earlier permission: the pointer is still at (150,150), so
  // the wheel and the button that follow act there.
  EXPECT_FALSE(desktop.move_pointer(800, 800));
  EXPECT_TRUE(desktop.turn_wheel(-1)) << "the pointer stayed on the window";
  EXPECT_TRUE(desktop.button_down(PointerButton::left));
  EXPECT_EQ(xtest, (Calls{"move 150,150", "wheel -1", "button down"}));
}

// A drag that leaves the reachable windows stops there: the move is
// refused, and the button and key that were down are let go where they
// went down.
TEST_F(XwaylandGuardedDeviceVerbs, WhatWasHeldIsReleasedAfterARefusedMove) {
  DeviceActuatorEvents events([this] {
    return std::make_unique<XwaylandGuardedDevice>(std::make_unique<RecordingDevice>(xtest_log),
                                                   [] { return std::optional(desktop_scene()); });
  });
  // Posts one event and gives its reference back whether or not the post succeeded, so a refusal
  // leaks nothing.
  auto post = [&events](EventRef event, std::uint64_t flags = 0) {
    events.set_event_flags(event, flags);
    const bool posted = events.post_event(event);
    events.release_event(event);
    return posted;
  };
  EXPECT_TRUE(post(events.create_mouse_event(MouseEventType::left_mouse_down, 150, 150)));
  EXPECT_TRUE(post(events.create_keyboard_event(0x00, true), kEventFlagShift));
  // The release at (800,800) needs a move there first, and the guard refuses that move, so the
  // post as a whole reports failure.
  EXPECT_FALSE(post(events.create_mouse_event(MouseEventType::left_mouse_up, 800, 800)));
  // Checked while events is still alive, so the two releases at the end come from the failed post
  // and not from the destructor. The keys go up before the button, the reverse of how they went
  // down.
  EXPECT_EQ(xtest,
            (Calls{"move 150,150", "button down", "down Shift_L a", "up a Shift_L", "button up"}));
}

}  // namespace
}  // namespace tapdeck
