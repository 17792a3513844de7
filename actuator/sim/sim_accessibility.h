#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "sim/sim_clock.h"
#include "sim/sim_desktop.h"

namespace tapdeck {

// One request made to the sim Accessibility service: an attribute name, or "hit-test".
struct SimRequest {
  int element;
  std::string what;
};

// The Accessibility service over a SimDesktop. Every reference it hands out is counted, so a
// test can prove that each one was released exactly once.
class SimAccessibilityService : public AccessibilityService {
 public:
  explicit SimAccessibilityService(SimClock& clock) : clock_(clock) {}

  SimDesktop desktop;

  // Failure injection.
  bool fail_system_wide = false;
  bool fail_element_at_position = false;
  // Whether the service tells the window at a point without a hit test (AT-SPI does).
  bool tells_window_at_position = false;
  std::set<std::string, std::less<>> failing_attributes;  // on every element
  // Virtual time each request takes (a slow application).
  std::uint64_t request_cost_us = 0;

  // What happened.
  std::vector<SimRequest> requests;
  std::vector<float> messaging_timeouts;
  // Each set_request_deadline call, in milliseconds from then.
  std::vector<double> request_deadlines;
  // Releases of references not held (double or foreign releases) and uses of released ones.
  int reference_errors = 0;

  int live_references() const { return static_cast<int>(elements_.size() + values_.size()); }
  // The attribute requests made on `element`, in order.
  std::vector<std::string> requests_on(int element) const;
  // A new reference to a desktop element, as if the logic had obtained it (for tests that
  // call the logic's functions directly).
  ElementRef copy_reference_to(int element) { return new_element_ref(element); }
  // The desktop element a live reference denotes.
  int element_of(ElementRef element) const;

  ElementRef create_system_wide_element() override;
  void set_messaging_timeout(ElementRef system_wide, float seconds) override;
  // A request whose cost would run past the deadline takes the virtual time up to it and fails.
  void set_request_deadline(ElementRef system_wide, double milliseconds) override;
  ElementRef copy_element_at_position(ElementRef system_wide, float x, float y) override;
  ElementRef copy_window_at_position(ElementRef system_wide, float x, float y) override;
  bool copy_attribute_value(ElementRef element, std::string_view name, ValueRef* value) override;
  ValueKind value_kind(ValueRef value) override;
  bool copy_string_value(ValueRef value, std::string* text) override;
  ElementRef copy_element_value(ValueRef value) override;
  std::size_t array_count(ValueRef value) override;
  ElementRef copy_array_element(ValueRef value, std::size_t index) override;
  bool point_value(ValueRef value, Point* point) override;
  bool size_value(ValueRef value, Size* size) override;
  bool boolean_value(ValueRef value, bool* flag) override;
  bool elements_equal(ElementRef a, ElementRef b) override;
  ElementRef retain_element(ElementRef element) override;
  void release_element(ElementRef element) override;
  void release_value(ValueRef value) override;
  // Covered where the deepest element at the point (the sim's stacking: later windows and
  // applications on top) lies in another window than `element`; recorded as "covered-test".
  bool element_covered_at(ElementRef element, float x, float y) override;
  // Recorded as requests on the system-wide element.
  void watch_input_effects(ElementRef system_wide) override;
  void wait_for_input_effects(ElementRef system_wide) override;

 private:
  ElementRef new_element_ref(int element);
  ValueRef new_value_ref(SimValue value);
  int checked_element(ElementRef element);
  const SimValue* lookup(ValueRef value);
  // Logs the request and spends its virtual time; false when the deadline cut it short.
  bool record(int element, std::string what);

  SimClock& clock_;
  std::optional<double> deadline_us_;  // on the virtual clock
  std::uintptr_t next_token_ = 1;
  std::map<std::uintptr_t, int> elements_;
  std::map<std::uintptr_t, SimValue> values_;
};

}  // namespace tapdeck
