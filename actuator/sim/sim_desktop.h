#pragma once

// An in-memory desktop for the logic tests: a tree of Accessibility elements with roles,
// texts, frames and focus, and attributes that can be made to fail.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace tapdeck {

inline constexpr int kSimNoElement = -1;
// Array members that are not elements: a null member and a member of another type.
inline constexpr int kSimNullMember = -2;
inline constexpr int kSimNotElementMember = -3;

// One attribute value.
struct SimValue {
  ValueKind kind = ValueKind::other;
  std::string text;
  int element = kSimNoElement;
  std::vector<int> elements;
  Point point;
  Size size;
  bool flag = false;

  static SimValue string(std::string text);
  static SimValue of_element(int element);
  static SimValue array(std::vector<int> elements);
  static SimValue of_point(double x, double y);
  static SimValue of_size(double width, double height);
  static SimValue of_boolean(bool flag);
  // A value of a kind the logic does not use (a number, a boolean).
  static SimValue number();
};

// The outcome of one attribute read: success with a value, or failure with or without a
// value that the caller must still release.
struct SimAttribute {
  bool ok = true;
  std::optional<SimValue> value;

  static SimAttribute failure() { return SimAttribute{false, std::nullopt}; }
  static SimAttribute failure_with(SimValue value) { return SimAttribute{false, value}; }
  static SimAttribute absent() { return SimAttribute{true, std::nullopt}; }
};

struct SimNode {
  int parent = kSimNoElement;
  std::vector<int> children;
  std::optional<Rect> frame;
  // Not shown on screen (AXHidden): never hit, and neither are its descendants.
  bool hidden = false;
  // Virtual time every request on this element takes (a slow application).
  std::uint64_t request_cost_us = 0;
  // Explicit attributes; they override the ones derived from the tree and the frame.
  std::map<std::string, SimAttribute, std::less<>> attributes;
};

class SimDesktop {
 public:
  // The system-wide element: AXFocusedUIElement and AXFocusedApplication come from focus().
  static constexpr int kSystemWide = 0;

  SimDesktop();

  // A new element under `parent` (kSimNoElement for an application), with an AXRole and,
  // when not empty, an AXTitle.
  int add(int parent, std::string_view role, std::string_view title = "",
          std::optional<Rect> frame = std::nullopt);
  int add_application(std::string_view title = "") {
    return add(kSimNoElement, "AXApplication", title);
  }
  int add_window(int application, std::string_view title, Rect frame) {
    return add(application, "AXWindow", title, frame);
  }

  void set_text(int element, std::string_view attribute, std::string_view text);
  void set_attribute(int element, std::string_view attribute, SimAttribute attribute_value);
  void set_frame(int element, std::optional<Rect> frame);
  void set_hidden(int element, bool hidden) { nodes_.at(element).hidden = hidden; }
  void set_request_cost(int element, std::uint64_t microseconds) {
    nodes_.at(element).request_cost_us = microseconds;
  }
  // The focused application, its focused window and the focused UI element (kSimNoElement
  // for none).
  void focus(int application, int window, int element);

  // The attribute as a read of `name` on `element` answers it.
  SimAttribute read(int element, std::string_view name) const;
  // The deepest element whose frame contains the point, topmost (last added) first; a window
  // inside an element (a popover) is found outside that element's frame too.
  int element_at(Point point) const;
  // The element itself when it is a window, else its nearest window ancestor; kSimNoElement
  // for none.
  int window_of(int element) const;

  const SimNode& node(int element) const { return nodes_.at(element); }
  int size() const { return static_cast<int>(nodes_.size()); }

 private:
  std::optional<SimValue> derived(int element, std::string_view name) const;
  std::optional<SimValue> enclosing_window(int element) const;
  int deepest_at(int element, Point point) const;

  std::vector<SimNode> nodes_;
  std::vector<int> applications_;
  int focused_application_ = kSimNoElement;
  int focused_element_ = kSimNoElement;
};

}  // namespace tapdeck
