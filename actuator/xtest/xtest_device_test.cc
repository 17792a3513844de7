// gtest first: the X headers define None, which gtest uses as a name.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "xtest/xtest_device.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "input/device_actuator_events.h"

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

}  // namespace
}  // namespace tapdeck
