#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/device_actuator_events.h"
#include "mutter/monitor_layout.h"
#include "mutter/mutter_input.h"
#include "mutter/remote_desktop_link.h"
#include "mutter/seat_keymap.h"

namespace tapdeck::mutter {
namespace {

// Records every call as a line of text; `refuse` names a call that fails.
struct FakeLink : RemoteDesktopLink {
  struct Log {
    std::vector<std::string> calls;
    std::string refuse;
    std::vector<LogicalMonitor> monitors = {{.connector = "Meta-0",
                                             .width = 1280,
                                             .height = 1024,
                                             .stream_width = 1280,
                                             .stream_height = 1024}};
  };
  explicit FakeLink(Log& log) : log(log) {}

  bool record(std::string call) {
    const bool refused = !log.refuse.empty() && call.starts_with(log.refuse);
    log.calls.push_back(std::move(call));
    return !refused;
  }
  std::optional<std::vector<LogicalMonitor>> read_monitors() override {
    if (!record("monitors")) return std::nullopt;
    return log.monitors;
  }
  std::optional<std::vector<std::string>> start_session(
      const std::vector<std::string>& connectors) override {
    if (!record("start")) return std::nullopt;
    std::vector<std::string> streams;
    for (const std::string& connector : connectors) streams.push_back("stream-" + connector);
    return streams;
  }
  bool answering() override { return record("probe"); }
  bool move_pointer(const std::string& stream, double x, double y) override {
    return record("move " + stream + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  bool set_button(std::int32_t button, bool pressed) override {
    return record(std::string(pressed ? "press" : "release") + " button " + std::to_string(button));
  }
  bool set_keysym(std::uint32_t keysym, bool pressed) override {
    return record(std::string(pressed ? "press" : "release") + " keysym " + std::to_string(keysym));
  }
  bool set_keycode(std::uint32_t code, bool pressed) override {
    return record(std::string(pressed ? "press" : "release") + " keycode " + std::to_string(code));
  }
  bool turn_wheel(std::int32_t steps) override { return record("wheel " + std::to_string(steps)); }
  bool confirm() override { return record("confirm"); }
  void stop_session() override { record("stop"); }

  Log& log;
};

constexpr std::uint32_t kControlL = 0xffe3, kShiftL = 0xffe1, kKeysymA = 0x61, kKeysymV = 0x76;

std::string keysym(const char* state, std::uint32_t value) {
  return std::string(state) + " keysym " + std::to_string(value);
}

// Characters of "Grüße, 你好 — ok" as keysyms: legacy ones where X has them.
constexpr std::uint32_t kUDiaeresis = 0xfc, kSharpS = 0xdf, kNi = 0x1004f60, kEmDash = 0xaa9;

// The keymap text a compositor sends for the named XKB layouts ("us,de").
std::string keymap_text(const char* layouts) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names = {"evdev", "pc105", layouts, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string result = text;
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return result;
}

TEST(MonitorLayout, LogicalBoxAndStreamSizeFollowScaleTransformAndLayoutMode) {
  struct Case {
    DisplayMonitor display;
    bool logical_layout;
    LogicalMonitor expected;
  } cases[] = {
      {{"A", 0, 0, 1.0, 0, 1280, 1024}, true, {"A", 0, 0, 1280, 1024, 1280, 1024}},
      {{"B", 1280, 0, 2.0, 0, 2560, 1440}, true, {"B", 1280, 0, 1280, 720, 2560, 1440}},
      // The physical layout ignores the scale for the box.
      {{"C", 0, 0, 2.0, 0, 2560, 1440}, false, {"C", 0, 0, 2560, 1440, 2560, 1440}},
      // Turned by 90 degrees (1) and 270 flipped (7): the sides swap.
      {{"D", 0, 0, 1.0, 1, 1920, 1080}, true, {"D", 0, 0, 1080, 1920, 1080, 1920}},
      {{"E", 0, 0, 1.0, 7, 1920, 1080}, false, {"E", 0, 0, 1080, 1920, 1080, 1920}},
  };
  for (const Case& c : cases) {
    LogicalMonitor got = logical_monitor(c.display, c.logical_layout);
    EXPECT_EQ(got.connector, c.expected.connector);
    EXPECT_EQ(got.x, c.expected.x) << c.display.connector;
    EXPECT_EQ(got.y, c.expected.y) << c.display.connector;
    EXPECT_EQ(got.width, c.expected.width) << c.display.connector;
    EXPECT_EQ(got.height, c.expected.height) << c.display.connector;
    EXPECT_EQ(got.stream_width, c.expected.stream_width) << c.display.connector;
    EXPECT_EQ(got.stream_height, c.expected.stream_height) << c.display.connector;
  }
}

// Two monitors side by side, the right one at scale 2 and lower down.
const std::vector<LogicalMonitor> kTwoMonitors = {
    {"left", 0, 0, 1280, 1024, 1280, 1024},
    {"right", 1280, 200, 1280, 720, 2560, 1440},
};

TEST(MonitorLayout, ChoosesTheMonitorThatContainsThePointElseTheNearest) {
  struct Case {
    double x, y;
    std::size_t monitor;
  } cases[] = {
      {0, 0, 0},       {1279.5, 500, 0}, {1280, 500, 1},
      {2559, 919, 1},  {1500, 100, 1},  // above the right one, nearer to it than to the left
      {1400, 1000, 1},                  // below the right one, nearer to it
      {-50, -50, 0},   {3000, 300, 1},   {1200, 1100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monitor_for_point(kTwoMonitors, c.x, c.y), c.monitor) << c.x << "," << c.y;
  }
  EXPECT_EQ(monitor_for_point({}, 10, 10), std::nullopt);
}

TEST(MonitorLayout, StreamPointIsRelativeScaledAndKeptInside) {
  struct Case {
    std::size_t monitor;
    double x, y, stream_x, stream_y;
  } cases[] = {
      {0, 640, 512, 640, 512}, {1, 1280, 200, 0, 0},    {1, 1920, 560, 1280, 720},
      {1, 3000, 100, 2559, 0}, {0, -20, 2000, 0, 1023},
  };
  for (const Case& c : cases) {
    StreamPoint point = stream_point(kTwoMonitors[c.monitor], c.x, c.y);
    EXPECT_EQ(point.x, c.stream_x) << c.x << "," << c.y;
    EXPECT_EQ(point.y, c.stream_y) << c.x << "," << c.y;
  }
}

TEST(MutterKeys, FunctionKeysBeyondTwelveGoByKeyCodeAllOthersByKeysym) {
  EXPECT_EQ(mutter_key_for_keysym(0xffca), (MutterKey{false, KEY_F13}));
  EXPECT_EQ(mutter_key_for_keysym(0xffd1), (MutterKey{false, KEY_F20}));
  EXPECT_EQ(mutter_key_for_keysym(0xffc9), (MutterKey{true, 0xffc9}));  // F12
  EXPECT_EQ(mutter_key_for_keysym(kKeysymA), (MutterKey{true, kKeysymA}));
  EXPECT_EQ(mutter_key_for_keysym(kControlL), (MutterKey{true, kControlL}));
}

// mutter's search: the key and the level where the keysym first appears;
// Shift for the second level, AltGr for the third, nothing for the fourth
// (it would type the key's first level).
TEST(SeatKeymap, TypesWhatMutterFindsAndCanReachInTheLayout) {
  struct Case {
    const char* layouts;
    std::uint32_t keysym;
    bool types;
  } cases[] = {
      {"us", kKeysymA, true},
      {"us", 0x51, true},          // Q: Shift
      {"us", 0x40, true},          // @: Shift+2
      {"us", kUDiaeresis, false},  // the US layout has no ü
      {"us", kNi, false},
      {"us", kEmDash, false},
      {"us", 0xff0d, true},  // Return
      {"de", kUDiaeresis, true},
      {"de", kSharpS, true},
      {"de", 0x40, true},      // @: AltGr+Q
      {"de", 0x20ac, true},    // €: AltGr+E
      {"de", kEmDash, false},  // Shift+AltGr+minus: a fourth level
      {"de", 0x1e9e, false},   // ẞ: Shift+AltGr+ß
      // GNOME Shell adds a US layout after the user's for shortcuts; the
      // first layout is the current one.
      {"de,us", kUDiaeresis, true},
      {"de,us", 0x40, true},
      {"us,de", kUDiaeresis, false},
  };
  for (const Case& c : cases) {
    auto keymap = SeatKeymap::from_text(keymap_text(c.layouts));
    ASSERT_NE(keymap, nullptr) << c.layouts;
    EXPECT_EQ(keymap->types(c.keysym), c.types) << c.layouts << " " << std::hex << c.keysym;
  }
  EXPECT_EQ(SeatKeymap::from_text("not a keymap"), nullptr);
  EXPECT_TRUE(SeatKeymap::us_default()->types(0x7a));
}

class MutterInputTest : public ::testing::Test {
 protected:
  std::unique_ptr<MutterInput> make_input() {
    return std::make_unique<MutterInput>(
        std::make_unique<FakeLink>(log),
        [this](unsigned us) { log.calls.push_back("pause " + std::to_string(us)); },
        [this] { return SeatDevices{.keyboard = seat_has_keyboard, .pointer = seat_has_pointer}; },
        [this] {
          log.calls.push_back("keymap");
          return keymap;
        });
  }
  FakeLink::Log log;
  bool seat_has_keyboard = false;
  bool seat_has_pointer = true;
  std::string keymap = keymap_text("de");
};
TEST_F(MutterInputTest, TheRightButtonIsBtnRight) {
  auto input = make_input();
  ASSERT_TRUE(input->move_pointer(10, 20));
  log.calls.clear();
  EXPECT_TRUE(input->button_down(PointerButton::right));
  EXPECT_TRUE(input->button_up(PointerButton::right));
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"probe", "press button 273", "release button 273"}));
}

// mutter drops a keysym its keymap lacks and still answers with success:
// the text is checked against the seat's keymap before anything is typed,
// read once the session's keyboard is on the seat.
TEST_F(MutterInputTest, ATextIsCheckedAgainstTheSeatKeymapBeforeAnyKey) {
  const std::vector<Keysym> text = {0x47, 0x72, kUDiaeresis, kSharpS, 0x65,
                                    0x2c, 0x20, kNi,         0x20,    kEmDash};
  {
    auto input = make_input();
    EXPECT_EQ(input->prepare_keysyms(text), 7u);            // 你
    EXPECT_EQ(input->prepare_keysyms({0x61, 0xffca}), 2u);  // F13 goes by key code
  }
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", "press keycode 0", "release keycode 0",
                                      "confirm", "pause 50000", "keymap", "stop"}));
  log = {};
  keymap = keymap_text("us");
  EXPECT_EQ(make_input()->prepare_keysyms(text), 2u);  // ü
  // A keymap that cannot be read is taken for GNOME's default, US.
  keymap.clear();
  EXPECT_EQ(make_input()->prepare_keysyms({0x61, 0x51, kUDiaeresis}), 2u);
}

TEST_F(MutterInputTest, OpensOneSessionOnFirstUseAndStopsItAtTheEnd) {
  {
    auto input = make_input();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(input->move_pointer(10, 20));
    EXPECT_TRUE(input->button_down(PointerButton::left));
    EXPECT_TRUE(input->button_up(PointerButton::left));
  }
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", "move stream-Meta-0 10,20", "probe",
                                      "press button 272", "release button 272", "stop"}));
}

TEST_F(MutterInputTest, RefusedSessionIsAnErrorForEveryEventAndNeedsNoStop) {
  for (const char* refused : {"monitors", "start"}) {
    log = {};
    log.refuse = refused;
    {
      auto input = make_input();
      EXPECT_FALSE(input->move_pointer(1, 1));
      EXPECT_FALSE(input->turn_wheel(1));
      EXPECT_FALSE(input->keys_down({}, kKeysymA));
    }
    EXPECT_EQ(log.calls.back(), refused) << "asked once, nothing after";
  }
  log = {};
  log.monitors.clear();
  EXPECT_FALSE(make_input()->ready());
  EXPECT_EQ(log.calls, std::vector<std::string>{"monitors"});
}

TEST_F(MutterInputTest, ARefusedEventIsReported) {
  auto input = make_input();
  log.refuse = "move";
  EXPECT_FALSE(input->move_pointer(5, 5));
  log.refuse = "wheel";
  EXPECT_FALSE(input->turn_wheel(3));
  log.refuse = "release button";
  input->button_down(PointerButton::left);
  EXPECT_FALSE(input->button_up(PointerButton::left));
  // An event refused in its answer is seen when the events are confirmed.
  log.refuse = "confirm";
  EXPECT_FALSE(input->confirm());
}

// mutter stamps an event when it handles it: a round trip between the
// presses of a double click would stretch them apart on a busy mutter. The
// question before the first press stands for both; the answers are read
// once, at the end.
TEST_F(MutterInputTest, ADoubleClickGoesOutWithoutWaitingAndIsConfirmedOnce) {
  auto input = make_input();
  for (int click = 0; click < 2; ++click) {
    EXPECT_TRUE(input->move_pointer(10, 20));
    EXPECT_TRUE(input->button_down(PointerButton::left));
    EXPECT_TRUE(input->button_up(PointerButton::left));
  }
  EXPECT_TRUE(input->confirm());
  const std::string move = "move stream-Meta-0 10,20";
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", move, "probe", "press button 272",
                                      "release button 272", move, "press button 272",
                                      "release button 272", "confirm"}));
}

// A press that mutter handled only after tapdeck gave up on it would reach
// the window from a run that failed: none is sent unless mutter has just
// answered.
TEST_F(MutterInputTest, NoPressOrWheelGoesOnceMutterStopsAnswering) {
  seat_has_keyboard = true;
  auto input = make_input();
  ASSERT_TRUE(input->move_pointer(1, 1));
  log.calls.clear();
  log.refuse = "probe";
  EXPECT_FALSE(input->keys_down({kControlL}, kKeysymA));
  EXPECT_FALSE(input->button_down(PointerButton::left));
  EXPECT_FALSE(input->turn_wheel(-1));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"probe", "probe", "probe"}));
}

TEST_F(MutterInputTest, TheSessionStaysAMomentAfterAWheelTurn) {
  make_input()->turn_wheel(2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"monitors", "start", "probe", "wheel -2",
                                                 "confirm", "pause 50000", "stop"}));
}

// The first key of a session follows a silent one and a pause, so that the
// windows have taken a keyboard that the seat lacked.
TEST_F(MutterInputTest, FirstKeyOfTheSessionFollowsASilentKeyAndAPause) {
  auto input = make_input();
  input->keys_down({}, kKeysymA);
  input->keys_up({kKeysymA});
  input->keys_down({}, 0xffca);
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "monitors", "start", "press keycode 0", "release keycode 0", "confirm",
                           "pause 50000", "probe", keysym("press", kKeysymA),
                           keysym("release", kKeysymA), "confirm", "probe", "press keycode 183"}));
}

// On a seat without a pointer the session's first motion brings one, which
// the windows take a moment later: a press before that would be lost.
TEST_F(MutterInputTest, FirstMotionOnASeatWithoutPointerIsConfirmedAndMadeAgainAfterAPause) {
  seat_has_pointer = false;
  auto input = make_input();
  EXPECT_TRUE(input->move_pointer(10, 20));
  EXPECT_TRUE(input->move_pointer(30, 40));
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", "move stream-Meta-0 10,20", "confirm",
                                      "pause 300000", "move stream-Meta-0 9,20",
                                      "move stream-Meta-0 10,20", "move stream-Meta-0 30,40"}));
  log = {};
  log.refuse = "confirm";
  EXPECT_FALSE(make_input()->move_pointer(10, 20)) << "a motion mutter refused is no pointer";
}

// A seat with a keyboard of its own (a physical one) needs no introduction.
TEST_F(MutterInputTest, KeysGoAtOnceWhenTheSeatHasAKeyboard) {
  seat_has_keyboard = true;
  {
    auto input = make_input();
    input->keys_down({}, kKeysymA);
    input->keys_up({kKeysymA});
  }
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", "probe", keysym("press", kKeysymA),
                                      keysym("release", kKeysymA), "confirm", "stop"}));
}

TEST_F(MutterInputTest, PointGoesToTheStreamOfItsMonitor) {
  log.monitors = kTwoMonitors;
  auto input = make_input();
  input->move_pointer(1920, 560);
  input->move_pointer(100, 100);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"monitors", "start", "move stream-right 1280,720",
                                                 "move stream-left 100,100"}));
}

// Through the ActuatorEvents interface, as tapdeck's logic drives it.
class MutterEventsTest : public ::testing::Test {
 protected:
  FakeLink::Log log;  // outlives the events, which stop their session when they go
  std::unique_ptr<DeviceActuatorEvents> events = std::make_unique<DeviceActuatorEvents>([this] {
    return open_mutter_input(
        std::make_unique<FakeLink>(log), [](unsigned) {},
        [] { return SeatDevices{.pointer = true}; }, [] { return keymap_text("us"); });
  });

  bool post(EventRef event) {
    const bool posted = event != nullptr && events->post_event(event);
    events->release_event(event);
    return posted;
  }
};

TEST_F(MutterEventsTest, WheelClicksBecomeStepsOfTheOppositeSign) {
  struct Case {
    std::int32_t delta;
    const char* call;  // nullptr: nothing sent
  } cases[] = {{-300, "wheel 5"}, {120, "wheel -2"}, {29, nullptr}, {-90, "wheel 2"}};
  ASSERT_TRUE(post(events->create_scroll_event(0)));  // opens the session
  for (const Case& c : cases) {
    log.calls.clear();
    EXPECT_TRUE(post(events->create_scroll_event(c.delta))) << c.delta;
    if (c.call != nullptr) {
      EXPECT_EQ(log.calls, (std::vector<std::string>{"probe", c.call, "confirm"})) << c.delta;
    } else {
      EXPECT_TRUE(log.calls.empty()) << c.delta;
    }
  }
}

TEST_F(MutterEventsTest, PasteIsControlVAndLeavesNothingHeld) {
  EventRef down = events->create_keyboard_event(0x09, true);  // V
  events->set_event_flags(down, events->paste_flags());
  EXPECT_TRUE(post(down));
  EXPECT_TRUE(post(events->create_keyboard_event(0x09, false)));
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "monitors", "start", "press keycode 0", "release keycode 0", "confirm",
                           "probe", keysym("press", kControlL), "probe", keysym("press", kKeysymV),
                           keysym("release", kKeysymV), keysym("release", kControlL), "confirm"}));
}

TEST_F(MutterEventsTest, F13GoesByKeyCodeAndAButtonEventMovesFirst) {
  EXPECT_TRUE(post(events->create_keyboard_event(0x69, true)));  // F13
  EXPECT_TRUE(post(events->create_mouse_event(MouseEventType::left_mouse_down, 99.6, 20.2)));
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"monitors", "start", "press keycode 0", "release keycode 0",
                                      "confirm", "probe", "press keycode 183",
                                      "move stream-Meta-0 100,20", "probe", "press button 272"}));
}

TEST_F(MutterEventsTest, NoEventWithoutASessionOrForAnUnknownKeyOrPoint) {
  log.refuse = "start";
  EXPECT_EQ(events->create_keyboard_event(0x00, true), nullptr);
  EXPECT_EQ(events->create_scroll_event(-120), nullptr);
  EXPECT_EQ(events->create_mouse_event(MouseEventType::mouse_moved, 1, 1), nullptr);
  DeviceActuatorEvents working{[this] {
    return open_mutter_input(
        std::make_unique<FakeLink>(log), [](unsigned) {},
        [] { return SeatDevices{.keyboard = true, .pointer = true}; },
        [] { return keymap_text("us"); });
  }};
  log.refuse.clear();
  EXPECT_EQ(working.create_keyboard_event(0xFF, true), nullptr);
  EXPECT_EQ(working.create_mouse_event(MouseEventType::mouse_moved, std::nan(""), 1), nullptr);
  DeviceActuatorEvents no_bus{[] { return open_mutter_input(nullptr); }};
  EXPECT_EQ(no_bus.create_scroll_event(60), nullptr);
}

// What is still held when the events go is released, newest first, before
// the session stops.
TEST_F(MutterEventsTest, WhatIsStillHeldIsReleasedBeforeTheSessionStops) {
  EXPECT_TRUE(post(events->create_mouse_event(MouseEventType::left_mouse_down, 10, 20)));
  EventRef down = events->create_keyboard_event(0x00, true);  // A
  events->set_event_flags(down, kEventFlagControl | kEventFlagShift);
  EXPECT_TRUE(post(down));
  log.calls.clear();
  events.reset();
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           keysym("release", kKeysymA), keysym("release", kShiftL),
                           keysym("release", kControlL), "confirm", "release button 272", "stop"}));
}

// A press that mutter refused may still have gone down: what the chord
// pressed is released at once, and the session stops at the end.
TEST_F(MutterEventsTest, ARefusedPressStillReleasesWhatWentDown) {
  EXPECT_TRUE(post(events->create_scroll_event(0)));  // opens the session
  log.calls.clear();
  log.refuse = keysym("press", kKeysymA);
  EventRef down = events->create_keyboard_event(0x00, true);
  events->set_event_flags(down, kEventFlagControl);
  EXPECT_FALSE(post(down));
  log.refuse.clear();
  events.reset();
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"press keycode 0", "release keycode 0", "confirm", "probe",
                                      keysym("press", kControlL), "probe",
                                      keysym("press", kKeysymA), keysym("release", kKeysymA),
                                      keysym("release", kControlL), "confirm", "stop"}));
}

}  // namespace
}  // namespace tapdeck::mutter
