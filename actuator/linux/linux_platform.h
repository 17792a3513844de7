#pragma once

#include <memory>

#include "input/device_actuator_events.h"
#include "platform.h"

namespace tapdeck {

// tapdeck on a Linux desktop: input through XTest or the events given by the
// caller, the accessibility service given by the caller, time from the
// monotonic clock, output to the C standard streams.
class LinuxActuatorPlatform : public ActuatorPlatform {
 public:
  explicit LinuxActuatorPlatform(AccessibilityService& accessibility)
      : events_(xtest_), accessibility_(accessibility) {}
  LinuxActuatorPlatform(ActuatorEvents& events, AccessibilityService& accessibility)
      : events_(events), accessibility_(accessibility) {}

  ActuatorEvents& events() override { return events_; }
  AccessibilityService& accessibility() override { return accessibility_; }
  void sleep_microseconds(std::uint32_t microseconds) override;
  double monotonic_milliseconds() override;
  void write_output(std::string_view bytes) override;
  void write_error(std::string_view bytes) override;

 private:
  static std::unique_ptr<InputDevice> open_xtest();

  DeviceActuatorEvents xtest_{open_xtest};  // opens no display unless it is used
  ActuatorEvents& events_;
  AccessibilityService& accessibility_;
};

}  // namespace tapdeck
