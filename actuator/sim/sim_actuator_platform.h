#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"
#include "sim/sim_accessibility.h"
#include "sim/sim_actuator_events.h"
#include "sim/sim_clock.h"

namespace tapdeck {

// The whole sim machine: in-memory desktop, logged events, virtual clock and captured
// standard output and error.
class SimActuatorPlatform : public ActuatorPlatform {
 public:
  SimActuatorPlatform() : sim_events(clock), sim_accessibility(clock) {}

  SimClock clock;
  SimActuatorEvents sim_events;
  SimAccessibilityService sim_accessibility;
  std::string output;
  std::string error;
  std::vector<std::uint32_t> sleeps_us;

  SimDesktop& desktop() { return sim_accessibility.desktop; }
  // References handed out and not yet released, events and Accessibility objects together.
  int live_references() const {
    return sim_events.live_references() + sim_accessibility.live_references();
  }
  int reference_errors() const {
    return sim_events.reference_errors + sim_accessibility.reference_errors;
  }

  ActuatorEvents& events() override { return sim_events; }
  AccessibilityService& accessibility() override { return sim_accessibility; }
  void sleep_microseconds(std::uint32_t microseconds) override {
    sleeps_us.push_back(microseconds);
    clock.now_us += microseconds;
  }
  double monotonic_milliseconds() override { return clock.milliseconds(); }
  void write_output(std::string_view bytes) override { output += bytes; }
  void write_error(std::string_view bytes) override { error += bytes; }
};

}  // namespace tapdeck
