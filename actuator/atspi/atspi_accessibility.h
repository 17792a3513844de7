#pragma once

// tapdeck's accessibility service on Linux: AT-SPI2 spoken directly over
// D-Bus, with the window system (X11, or the compositor) for what AT-SPI
// cannot tell (which window is on top at a point, which window is active).
//
// Nothing is contacted until the system-wide element is first created, so a
// plain click never pays for the accessibility bus.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "atspi/windows/desktop.h"
#include "platform.h"

namespace tapdeck {

class AtspiAccessibility : public AccessibilityService {
 public:
  using WindowsOpener = std::function<std::unique_ptr<atspi::DesktopWindows>()>;
  // `open_windows` is called once, with the first request; X11 by default.
  AtspiAccessibility();
  explicit AtspiAccessibility(WindowsOpener open_windows);
  ~AtspiAccessibility() override;

  ElementRef create_system_wide_element() override;
  void set_messaging_timeout(ElementRef system_wide, float seconds) override;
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
  bool element_covered_at(ElementRef element, float x, float y) override;
  void prefetch_tree(ElementRef root) override;
  void prefetch_element(ElementRef element) override;
  void prefetch_element_without_frame(ElementRef element) override;
  void prefetch_frame(ElementRef element) override;
  void drop_prefetches() override;
  void watch_input_effects(ElementRef system_wide) override;
  void wait_for_input_effects(ElementRef system_wide) override;

  // Handles given out and not yet released (tests check that none is left).
  std::size_t live_elements() const { return live_elements_; }
  std::size_t live_values() const { return live_values_; }

  // What the handles point to (defined in the .cc file).
  struct Element;
  struct Value;

 private:
  ElementRef new_element(atspi::NodeRef node);
  ValueRef new_value(Value value);
  std::optional<Value> read_attribute(Element& element, std::string_view name);

  WindowsOpener open_windows_;
  bool connect_tried_ = false;
  int timeout_ms_ = 300;
  std::unique_ptr<atspi::AtspiDesktop> desktop_;
  std::size_t live_elements_ = 0;
  std::size_t live_values_ = 0;
};

}  // namespace tapdeck
