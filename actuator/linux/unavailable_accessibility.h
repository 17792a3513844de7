#pragma once

#include "platform.h"

namespace tapdeck {

// An accessibility service that is never there: the system-wide element
// cannot be created, so reports carry a null focus and smart commands take
// the coordinate path. Stands in where no accessibility bus can be used.
class UnavailableAccessibilityService : public AccessibilityService {
 public:
  ElementRef create_system_wide_element() override { return nullptr; }
  void set_messaging_timeout(ElementRef, float) override {}
  ElementRef copy_element_at_position(ElementRef, float, float) override { return nullptr; }
  bool copy_attribute_value(ElementRef, std::string_view, ValueRef* value) override {
    *value = nullptr;
    return false;
  }
  ValueKind value_kind(ValueRef) override { return ValueKind::other; }
  bool copy_string_value(ValueRef, std::string*) override { return false; }
  ElementRef copy_element_value(ValueRef) override { return nullptr; }
  std::size_t array_count(ValueRef) override { return 0; }
  ElementRef copy_array_element(ValueRef, std::size_t) override { return nullptr; }
  bool point_value(ValueRef, Point*) override { return false; }
  bool size_value(ValueRef, Size*) override { return false; }
  bool elements_equal(ElementRef, ElementRef) override { return false; }
  ElementRef retain_element(ElementRef) override { return nullptr; }
  void release_element(ElementRef) override {}
  void release_value(ValueRef) override {}
};

}  // namespace tapdeck
