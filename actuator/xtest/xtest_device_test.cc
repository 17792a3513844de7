// gtest first: the X headers define None, which gtest uses as a name.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "xtest/xtest_device.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "input/device_actuator_events.h"
#include "xtest/input_leftovers.h"

namespace tapdeck {
namespace {

// Without a display every event creation fails, which the logic turns into
// exit status 1 with nothing written.
class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* display = std::getenv("DISPLAY")) saved_ = display;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (saved_) setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(NoDisplay, EveryEventCreationFails) {
  EXPECT_EQ(XTestDevice::open(), nullptr);
  DeviceActuatorEvents events(XTestDevice::open);
  EXPECT_EQ(events.create_keyboard_event(0x09, true), nullptr);
  EXPECT_EQ(events.create_mouse_event(MouseEventType::mouse_moved, 10, 10), nullptr);
  EXPECT_EQ(events.create_mouse_event(MouseEventType::left_mouse_down, 10, 10), nullptr);
  EXPECT_EQ(events.create_scroll_event(120), nullptr);
}

// Keycodes 8 to 12, two keysyms each: a, nothing, then the rows of each case.
TEST(StaleSpareKeycode, OnlyALentRowAboveEveryFreeOneIsGivenBack) {
  constexpr KeySym kA = 0x61, kNone = 0;
  struct Case {
    const char* name;
    std::vector<KeySym> top_rows;  // keycodes 10 to 12
    std::optional<KeyCode> stale;
  } cases[] = {
      {"F13 lent", {kNone, kNone, 0xffca, 0xffca, kNone, kNone}, std::nullopt},
      {"F13 lent above the free ones", {kNone, kNone, kNone, kNone, 0xffca, 0xffca}, 12},
      {"a character lent", {kNone, kNone, kNone, kNone, 0x1004f60, 0x1004f60}, 12},
      {"a Latin-1 character lent", {kNone, kNone, kNone, kNone, 0xfc, 0xfc}, 12},
      {"a legacy character lent", {kNone, kNone, kNone, kNone, 0xaa9, 0xaa9}, 12},
      {"a key other keys type too", {kNone, kNone, kNone, kNone, kA, kA}, std::nullopt},
      {"a function of the keyboard", {kNone, kNone, kNone, kNone, 0xff0d, 0xff0d}, std::nullopt},
      {"two keysyms", {kNone, kNone, kNone, kNone, 0xfc, 0xdc}, std::nullopt},
      {"nothing lent", {kNone, kNone, kNone, kNone, kNone, kNone}, std::nullopt},
  };
  for (const Case& c : cases) {
    KeyboardMapping mapping{8, 2, {kA, 0x41, kNone, kNone}};
    mapping.keysyms.insert(mapping.keysyms.end(), c.top_rows.begin(), c.top_rows.end());
    EXPECT_EQ(find_stale_spare_keycode(mapping), c.stale) << c.name;
  }
}

}  // namespace
}  // namespace tapdeck
