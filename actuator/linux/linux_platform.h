#pragma once

#include "platform.h"
#include "xtest/xtest_actuator_events.h"

namespace tapdeck {

// tapdeck on a Linux desktop: input through XTest, the accessibility
// service given by the caller, time from the monotonic clock, output to the
// C standard streams.
class LinuxActuatorPlatform : public ActuatorPlatform {
 public:
  explicit LinuxActuatorPlatform(AccessibilityService& accessibility)
      : accessibility_(accessibility) {}

  ActuatorEvents& events() override { return events_; }
  AccessibilityService& accessibility() override { return accessibility_; }
  void sleep_microseconds(std::uint32_t microseconds) override;
  double monotonic_milliseconds() override;
  void write_output(std::string_view bytes) override;
  void write_error(std::string_view bytes) override;

 private:
  XTestActuatorEvents events_;
  AccessibilityService& accessibility_;
};

}  // namespace tapdeck
