#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "owned_ref.h"
#include "platform.h"

namespace tapdeck {

// The order in which an element's label is looked for.
inline constexpr std::array<std::string_view, 5> label_attributes = {
    kAXTitle, kAXDescription, kAXValue, kAXPlaceholderValue, kAXHelp};

// The most characters (code points) of an application's text, a role or a label, that a
// result line carries; a longer one is cut there. A text field labelled by its value would
// otherwise put its whole document on the line.
inline constexpr std::size_t kMaxReportedTextCharacters = 256;

// Labels of small elements near the requested point, collected by the target search.
// Invariants kept by the search: count <= 8, no two labels equal ignoring case, each label
// 1 to 60 UTF-16 units, each distance at most 260.
struct nearby_labels {
  static constexpr int kSlots = 8;
  std::array<std::string, kSlots> labels;
  std::array<double, kSlots> distances{};
  int count = 0;
};

// A new reference to the element held by attribute `name`; empty when the read fails or
// yields something other than an element.
OwnedElement copy_element_attribute(AccessibilityService& ax, ElementRef element,
                                    std::string_view name);

// The attribute's text when the read succeeds with a string value; nothing otherwise.
std::optional<std::string> copy_string_attribute(AccessibilityService& ax, ElementRef element,
                                                 std::string_view attribute);

// The first non-empty string among the element's label_attributes, used unchanged; an element
// without a title of its own is titled by the label of its AXTitleUIElement.
std::optional<std::string> copy_element_label(AccessibilityService& ax, ElementRef element);

// The first non-empty string among the element's own label_attributes.
std::optional<std::string> copy_own_label(AccessibilityService& ax, ElementRef element);

// Appends the element object {"role":...,"label":...}; a missing label falls back to the
// label of the direct parent, then to "". Each text is cut to kMaxReportedTextCharacters.
void write_element_json(AccessibilityService& ax, ElementRef element, std::string& out);

// Appends the members "x", "y", "width" and "height" of the frame, with commas between them.
void write_frame_members(std::string& out, const Rect& frame);

// Appends ,"focused": and the element object of the focused UI element, or null.
void write_focused_json(AccessibilityService& ax, ElementRef system_wide, std::string& out);

// Appends the line of a pointer action at (x, y) that no element report goes with:
// {"action":...,"method":"coordinate","matched":false,"x":..,"y":..,"hit":null}, newline included.
void write_click_line(const char* action, double x, double y, std::string& out);

// Appends the scroll result line {"action":"scroll","method":"scroll","x":..,"y":..,"deltaY":..},
// newline included.
void write_scroll_line(double x, double y, double delta_y, std::string& out);

// Appends the drag result line
// {"action":"drag","method":"coordinate","x":..,"y":..,"toX":..,"toY":..}, newline included.
void write_drag_line(Point from, Point to, std::string& out);

// Appends the paste result line, newline included.
void write_paste_line(std::string& out);

// Appends a keyboard result line {"action":...,"method":...,"focused":...}, newline included;
// `system_wide` may be null (no accessibility service: "focused" is null).
void write_keyboard_line(AccessibilityService& ax, ElementRef system_wide, const char* action,
                         const char* method, std::string& out);

// Appends the whole smart result line, newline included. `frame` is null when the action
// was not performed on a matched element.
void write_result(AccessibilityService& ax, ElementRef system_wide, const char* action,
                  const char* method, int matched, const Rect* frame, const nearby_labels& nearby,
                  double x, double y, std::string& out);

}  // namespace tapdeck
