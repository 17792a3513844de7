#include "visible_part.h"

#include <algorithm>
#include <string>

#include "reports.h"

namespace tapdeck {
namespace {

const std::optional<std::string>& role_of(AccessibilityService& ax, WalkStep& step) {
  if (!step.role) step.role = copy_string_attribute(ax, step.element.get(), kAXRole);
  return *step.role;
}

// A popup (a menu, a popover, a tooltip) is drawn in a window of its own, wherever the
// element it hangs from is: its ancestors do not bound it.
bool is_popup(const std::optional<std::string>& role) {
  return role == "AXMenu" || role == "AXWindow" || role == "AXHelpTag";
}

bool inside_web(AccessibilityService& ax, WalkStep& step) {
  if (!step.inside_web) {
    step.inside_web = step.parent != nullptr &&
                      (role_of(ax, *step.parent) == "AXWebArea" || inside_web(ax, *step.parent));
  }
  return *step.inside_web;
}

// The frame as reported, a zero width or height included; nothing when it cannot be read
// or is no frame at all (AT-SPI's -1 extents).
std::optional<Rect> reported_frame(AccessibilityService& ax, ElementRef element) {
  ValueRef raw_position = nullptr;
  const bool position_ok = ax.copy_attribute_value(element, kAXPosition, &raw_position);
  OwnedValue position(ax, raw_position);
  ValueRef raw_size = nullptr;
  const bool size_ok = position_ok && ax.copy_attribute_value(element, kAXSize, &raw_size);
  OwnedValue size(ax, raw_size);
  Rect rect;
  if (!size_ok || !position || !size || !ax.point_value(position.get(), &rect.origin) ||
      !ax.size_value(size.get(), &rect.size)) {
    return std::nullopt;
  }
  if (!(rect.size.width >= 0 && rect.size.height >= 0)) return std::nullopt;
  return rect;
}

const std::optional<Rect>& reported_frame_of(AccessibilityService& ax, WalkStep& step) {
  if (!step.frame) step.frame = reported_frame(ax, step.element.get());
  return *step.frame;
}

// Roles whose frame is their face while what they hold pops up elsewhere: a menu's title
// in the menu bar (GTK 3), a combo box closed, a menu button whose popover GTK 4 reports as
// a plain child.
bool pops_up_its_content(const std::optional<std::string>& role) {
  return role == "AXMenu" || role == "AXComboBox" || role == "AXButton" || role == "AXMenuButton" ||
         role == "AXCheckBox";
}

// What the element leaves on screen of what it holds. Inside web content a box does not
// clip what overflows it (CSS): only the document's viewport does.
const std::optional<Rect>& bound_of(AccessibilityService& ax, WalkStep& step) {
  if (!step.bound) {
    const std::optional<std::string>& role = role_of(ax, step);
    const bool bounds =
        !pops_up_its_content(role) && (role == "AXWebArea" || !inside_web(ax, step));
    step.bound = bounds ? reported_frame_of(ax, step) : std::nullopt;
  }
  return *step.bound;
}

std::optional<Rect> intersection(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (!a) return b;
  if (!b) return a;
  const double left = std::max(a->origin.x, b->origin.x);
  const double top = std::max(a->origin.y, b->origin.y);
  const double right = std::min(a->origin.x + a->size.width, b->origin.x + b->size.width);
  const double bottom = std::min(a->origin.y + a->size.height, b->origin.y + b->size.height);
  return Rect{{left, top}, {std::max(0.0, right - left), std::max(0.0, bottom - top)}};
}

const std::optional<Rect>& room_of(AccessibilityService& ax, WalkStep& step) {
  if (!step.room) {
    std::optional<Rect> room;
    if (step.parent != nullptr && !is_popup(role_of(ax, step))) {
      room = intersection(room_of(ax, *step.parent), bound_of(ax, *step.parent));
    }
    step.room = room;
  }
  return *step.room;
}

// Needs no role: the toolkit's frames only, asked ahead of time on toolkits that have no
// bulk cache.
const std::optional<Rect>& tightest_room_of(AccessibilityService& ax, WalkStep& step) {
  if (!step.tightest_room) {
    std::optional<Rect> room;
    if (step.parent != nullptr) {
      room = intersection(tightest_room_of(ax, *step.parent), reported_frame_of(ax, *step.parent));
    }
    step.tightest_room = room;
  }
  return *step.tightest_room;
}

bool same_rect(const Rect& a, const Rect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

}  // namespace

std::optional<Rect> visible_part(AccessibilityService& ax, WalkStep& step, const Rect& frame) {
  // Most elements lie inside every ancestor: then no role is read.
  if (same_rect(*intersection(frame, tightest_room_of(ax, step)), frame)) return frame;
  const std::optional<Rect> part = intersection(frame, room_of(ax, step));
  if (!(part->size.width > 1.0 && part->size.height > 1.0)) return std::nullopt;
  return part;
}

}  // namespace tapdeck
