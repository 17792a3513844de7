/*
 * Checks which device calls DeviceActuatorEvents makes, in which order, by comparing the strings
 * that a RecordingDevice leaves in a shared log. A test creates and posts events through the
 * fixture, then reads the log at once or destroys the events object first, which adds the last
 * releases and the "closed" entry. The log also steers the device: its fields make a call fail or
 * take a capability away. Some tests read the signal mask as well, because SIGTERM has to be
 * blocked while something is held.
 */
#include "input/device_actuator_events.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "input/recording_device.h"

namespace tapdeck {
namespace {

// Key positions that keysym_for_key_code turns into a, z and v; 0x00 is a real key here, not a
// marker for none.
constexpr std::uint16_t kKeyA = 0x00, kKeyZ = 0x06, kKeyV = 0x09;

// With a null new set, sigprocmask changes nothing and only reports the current mask, so asking
// does not disturb the deferral under test.
bool sigterm_deferred() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGTERM) == 1;
}

// The case tables below drive the fixture from lambdas: its helpers are public.
class DeviceEventsTest : public ::testing::Test {
 public:
  // Takes over the event and releases it whether or not the post succeeds. A null event counts as
  // a failed post, so a false here can also mean that the creation failed. The flags are
  // overwritten every time, with 0 by default.
  bool post(EventRef event, std::uint64_t flags = 0) {
    if (event == nullptr) return false;
    events->set_event_flags(event, flags);
    const bool posted = events->post_event(event);
    events->release_event(event);
    return posted;
  }
  bool key(std::uint16_t code, bool down, std::uint64_t flags = 0) {
    return post(events->create_keyboard_event(code, down), flags);
  }
  bool mouse(MouseEventType type, double x, double y) {
    return post(events->create_mouse_event(type, x, y));
  }
  bool scroll(std::int32_t pixels) { return post(events->create_scroll_event(pixels)); }
  // The calls from the device's opening on, up to its closing.
  std::vector<std::string> calls_until_closed() {
    // The destructor releases what is held and then destroys the device, so both show up in the
    // log. The events pointer is null afterwards: no helper may run until a new object is
    // assigned.
    events.reset();
    return log.calls;
  }

  DeviceLog log;  // outlives the events, which release and close when they go
  bool device_available = true;
  // The opener runs at the first event, not here, so a test can still change device_available in
  // its first lines.
  std::unique_ptr<DeviceActuatorEvents> events =
      std::make_unique<DeviceActuatorEvents>([this]() -> std::unique_ptr<InputDevice> {
        ++log.opened;
        if (!device_available) return nullptr;
        return std::make_unique<RecordingDevice>(log);
      });
};

TEST_F(DeviceEventsTest, PasteIsControlVAndItsKeyUpReleasesTheControlToo) {
  // The press goes out as one keys_down call, modifiers first, hence a single log entry for both
  // keys.
  EXPECT_TRUE(key(kKeyV, true, events->paste_flags()));
  EXPECT_TRUE(key(kKeyV, false));  // the logic's key-up carries no flags
  EXPECT_EQ(calls_until_closed(),
            (std::vector<std::string>{"down Control_L v", "up v Control_L", "closed"}));
}

// The action stops at an event that cannot be delivered: what went down
// before it is let go at once, newest first, and nothing twice.
TEST_F(DeviceEventsTest, AFailedPostReleasesEverythingHeldNewestFirst) {
  using MouseType = MouseEventType;
  struct Case {
    const char* name;
    std::function<void(DeviceEventsTest&)> before;  // posts that are delivered
    // The device call to fail, as named in the log; the refused call is still recorded.
    const char* refuse;
    std::function<bool(DeviceEventsTest&)> failing;
    std::vector<std::string> calls;
  } cases[] = {
      {"a refused shortcut",
       [](auto&) {},
       "down",
       [](auto& t) { return t.key(kKeyZ, true, kEventFlagControl | kEventFlagShift); },
       {"down Control_L Shift_L z", "up z Shift_L Control_L", "closed"}},
      {"a refused press of the button",
       [](auto&) {},
       "button down",
       [](auto& t) { return t.mouse(MouseType::left_mouse_down, 10, 20); },
       {"move 10,20", "button down", "button up", "closed"}},
      {"a refused move while the button and a key are down",
       [](auto& t) {
         // The ledger now reads button, Shift_L, a. Releasing from the end gathers a and Shift_L
         // into one keys_up call, then lets the button go.
         t.mouse(MouseType::left_mouse_down, 10, 20);
         t.key(kKeyA, true, kEventFlagShift);
       },
       "move",
       [](auto& t) { return t.mouse(MouseType::mouse_moved, 30, 40); },
       {"move 10,20", "button down", "down Shift_L a", "move 30,40", "up a Shift_L", "button up",
        "closed"}},
      {"a refused wheel while the button is down",
       [](auto& t) { t.mouse(MouseType::left_mouse_down, 10, 20); },
       "wheel",
       [](auto& t) { return t.scroll(120); },
       {"move 10,20", "button down", "wheel 2", "button up", "closed"}},
      {"a refused confirmation while the button is down",
       [](auto& t) { t.mouse(MouseType::left_mouse_down, 10, 20); },
       "confirm",
       [](auto& t) { return t.events->confirm_delivery(); },
       {"move 10,20", "button down", "confirm", "button up", "closed"}},
  };
  for (const Case& c : cases) {
    // Resetting the log before replacing the events is fine: the old object has no device in the
    // first round and is already null in later ones, so it cannot write "closed" into the fresh
    // log.
    log = {};
    events = std::make_unique<DeviceActuatorEvents>(
        [this] { return std::make_unique<RecordingDevice>(log); });
    c.before(*this);
    // Set only after the setup posts, which would otherwise be refused too, as both kinds of event
    // move the pointer or press something.
    log.refuse = c.refuse;
    EXPECT_FALSE(c.failing(*this)) << c.name;
    // The failure itself must have emptied the ledger, so the mask is checked while the events
    // object still exists. The destructor then finds nothing left, and "closed" follows without a
    // second release.
    EXPECT_FALSE(sigterm_deferred()) << c.name;
    EXPECT_EQ(calls_until_closed(), c.calls) << c.name;
  }
}

TEST_F(DeviceEventsTest, WhatIsHeldAtTheEndIsReleasedInReversePressOrderBeforeTheDeviceCloses) {
  // Held in the order button, Control_L, z; the end of the object walks that list backwards.
  mouse(MouseEventType::left_mouse_down, 5, 5);
  key(kKeyZ, true, kEventFlagControl);
  EXPECT_EQ(calls_until_closed(),
            (std::vector<std::string>{"move 5,5", "button down", "down Control_L z",
                                      "up z Control_L", "button up", "closed"}));
}

TEST_F(DeviceEventsTest, TerminationSignalsWaitOnlyWhileSomethingIsHeld) {
  // A mask inherited with SIGTERM already blocked would make the later checks meaningless, so the
  // test stops here in that case.
  ASSERT_FALSE(sigterm_deferred());
  key(kKeyA, true, kEventFlagShift);
  EXPECT_TRUE(sigterm_deferred());
  // This key-up names only a, yet it takes Shift_L along; with the ledger empty the signals are
  // let through.
  key(kKeyA, false);
  EXPECT_FALSE(sigterm_deferred());
  mouse(MouseEventType::left_mouse_down, 1, 1);
  EXPECT_TRUE(sigterm_deferred());
  events.reset();
  EXPECT_FALSE(sigterm_deferred()) << "released at the end";
}

TEST_F(DeviceEventsTest, TheDeviceOpensOnceAtTheFirstEventAndWithoutOneEveryCreationFails) {
  device_available = false;
  EXPECT_EQ(log.opened, 0) << "a command rejected on its line never touches the desktop";
  EXPECT_EQ(events->create_keyboard_event(kKeyA, true), nullptr);
  EXPECT_EQ(events->create_mouse_event(MouseEventType::mouse_moved, 1, 1), nullptr);
  EXPECT_EQ(events->create_scroll_event(120), nullptr);
  // Three creations, one attempt: open_tried_ is set before the opener is called, so a failed
  // opening is not repeated.
  EXPECT_EQ(log.opened, 1);
}

TEST_F(DeviceEventsTest, NoEventForWhatTheDeviceCannotDo) {
  // These first three creations return null before the device is asked for, since the key code or
  // the coordinates already rule them out.
  EXPECT_EQ(events->create_keyboard_event(0x7F, true), nullptr) << "outside the key table";
  EXPECT_EQ(events->create_mouse_event(MouseEventType::mouse_moved, std::nan(""), 1), nullptr);
  EXPECT_EQ(events->create_mouse_event(MouseEventType::left_mouse_down, 1, INFINITY), nullptr);
  // The device is opened by the next creation and answers can_type from this field; the pointer
  // checks below work the same way.
  log.typable = false;
  EXPECT_EQ(events->create_keyboard_event(kKeyA, true), nullptr);
  log.pointer = false;
  EXPECT_EQ(events->create_mouse_event(MouseEventType::mouse_moved, 1, 1), nullptr);
  EXPECT_EQ(events->create_scroll_event(120), nullptr);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(DeviceEventsTest, AButtonEventMovesToItsRoundedPointFirstAndScrollsGoInNotches) {
  // 99.6 rounds to 100 and 20.2 to 20. The move is sent again for the button-up although the
  // pointer is already there.
  EXPECT_TRUE(mouse(MouseEventType::left_mouse_down, 99.6, 20.2));
  EXPECT_TRUE(mouse(MouseEventType::left_mouse_up, 99.6, 20.2));
  // 120 pixels make 2 clicks and -300 make -5, so a notch is 60 pixels. 29 gives 0 clicks, which
  // posts successfully without calling turn_wheel.
  EXPECT_TRUE(scroll(120));
  EXPECT_TRUE(scroll(29)) << "less than half a notch sends nothing";
  EXPECT_TRUE(scroll(-300));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"move 100,20", "button down", "move 100,20",
                                                 "button up", "wheel 2", "wheel -5"}));
}

TEST_F(DeviceEventsTest, TheRightButtonAndDraggedMotionReachTheDevice) {
  EXPECT_TRUE(mouse(MouseEventType::right_mouse_down, 10, 20));
  EXPECT_TRUE(mouse(MouseEventType::right_mouse_up, 10, 20));
  EXPECT_TRUE(mouse(MouseEventType::left_mouse_down, 10, 20));
  // A drag is just a move with the button still held. No button-up is posted, so the last "button
  // up" comes from the destructor.
  EXPECT_TRUE(mouse(MouseEventType::left_mouse_dragged, 30, 20));
  EXPECT_EQ(
      calls_until_closed(),
      (std::vector<std::string>{"move 10,20", "button down right", "move 10,20", "button up right",
                                "move 10,20", "button down", "move 30,20", "button up", "closed"}));
}

// One key per character, by keysym, whatever key code the event was made with.
TEST_F(DeviceEventsTest, ACharacterIsTypedAsItsKeysymWithoutModifiers) {
  for (const std::u16string& character : {std::u16string(u"G"), std::u16string(u"\u00fc"),
                                          std::u16string(u"\U0001F600"), std::u16string(u"\n")}) {
    for (const bool down : {true, false}) {
      // The key code only has to be one the device can type; set_unicode_string then replaces its
      // keysym. G therefore arrives as "down G", with no Shift_L.
      EventRef event = events->create_keyboard_event(kKeyA, down);
      ASSERT_NE(event, nullptr);
      events->set_unicode_string(event, character);
      EXPECT_TRUE(post(event));
    }
  }
  EXPECT_EQ(calls_until_closed(),
            (std::vector<std::string>{"down G", "up G", "down udiaeresis", "up udiaeresis",
                                      "down U0001F600", "up U0001F600", "down Return", "up Return",
                                      "closed"}));
}

TEST_F(DeviceEventsTest, AStringThatIsNotOneTypableCharacterPostsNothing) {
  // "ab" is two units but no surrogate pair, and "\r" is a control character, so both become
  // kNoKeysym. The post fails before any device call, and with nothing held there is nothing to
  // release.
  for (const std::u16string& text : {std::u16string(u"ab"), std::u16string(u"\r")}) {
    EventRef event = events->create_keyboard_event(kKeyA, true);
    ASSERT_NE(event, nullptr);
    events->set_unicode_string(event, text);
    EXPECT_FALSE(post(event));
  }
  EXPECT_EQ(calls_until_closed(), std::vector<std::string>{"closed"});
}

// The device readies the whole text at once (one keymap) and answers for it.
TEST_F(DeviceEventsTest, PreparingATextAsksTheDeviceOnceUpToTheFirstCharacterWithoutAKeysym) {
  const std::vector<std::u16string> text = {u"G", u"\u00fc", u"\u4f60"};
  EXPECT_EQ(events->prepare_unicode_strings(text), 3u);
  // The keysym of U+4F60, 0x01000000 plus the code point. It stands at index 2, which is the
  // answer expected next.
  log.untypable = {0x1004f60};
  EXPECT_EQ(events->prepare_unicode_strings(text), 2u);
  // The loop stops at "\r", so the device sees only a and answers 1, which is also the index of
  // "\r" in the text. The b is never looked at.
  EXPECT_EQ(events->prepare_unicode_strings({u"a", u"\r", u"b"}), 1u);
  EXPECT_EQ(calls_until_closed(),
            (std::vector<std::string>{"prepare G udiaeresis U4F60", "prepare G udiaeresis U4F60",
                                      "prepare a", "closed"}));
}

TEST_F(DeviceEventsTest, WithoutADeviceTheTextFailsAtItsFirstEventNotAtOneCharacter) {
  device_available = false;
  // Answering the full size reports no character as untypable, which leaves the failure to the
  // creation below.
  EXPECT_EQ(events->prepare_unicode_strings({u"a", u"b"}), 2u);
  EXPECT_EQ(events->create_keyboard_event(kKeyA, true), nullptr);
}

}  // namespace
}  // namespace tapdeck
