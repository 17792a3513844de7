/*
 * Builds the JSON result lines and reads the roles and labels they carry from the accessibility
 * service. The writers append to the caller's string, so write_result can put a line together from
 * the frame, hit, focused and nearby pieces. Commas belong to the pieces: the frame member ends
 * with one, while the focused and nearby members begin with one, so moving a piece means checking
 * its neighbours. Attribute reads that fail become empty results, and the writers turn these into
 * null, a fallback or an empty text, so the line stays complete.
 */
#include "reports.h"

#include <algorithm>

#include "json_text.h"
#include "owned_ref.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

// Where a text leaf lies inside one of these, a person pointing at the text names this.
constexpr std::array<std::string_view, 6> actionable_roles = {
    "AXButton", "AXLink", "AXMenuItem", "AXCheckBox", "AXRadioButton", "AXMenuButton"};
// A web button's text sits one or two levels down.
constexpr int kMaxTextLeafDepth = 3;

// The match is exact and case-sensitive; a role that could not be read matches nothing.
bool is_actionable(const std::optional<std::string>& role) {
  return role && std::find(actionable_roles.begin(), actionable_roles.end(), *role) !=
                     actionable_roles.end();
}

// The element a person names when pointing at `hit`: the button, link or item that a static
// text under the point belongs to (Chromium hits the text inside a button), else `hit`.
OwnedElement copy_named_element(AccessibilityService& ax, OwnedElement hit) {
  if (copy_string_attribute(ax, hit.get(), kAXRole) != "AXStaticText") return hit;
  OwnedElement current = copy_element_attribute(ax, hit.get(), kAXParent);
  // Three ancestors are looked at: the parent, its parent and the one above that. A button four
  // levels above the text is not reached, and the text itself is reported.
  for (int level = 0; current && level < kMaxTextLeafDepth; ++level) {
    const std::optional<std::string> role = copy_string_attribute(ax, current.get(), kAXRole);
    if (is_actionable(role)) return current;
    // A window or web area encloses whole content, so a control above it is not what this text
    // labels.
    if (role == "AXWindow" || role == "AXWebArea") break;
    current = copy_element_attribute(ax, current.get(), kAXParent);
  }
  return hit;
}

void write_optional_string(std::string& out, const std::optional<std::string>& text) {
  // An absent text is passed as null and comes out as an empty JSON string, so the member keeps
  // its place on the line.
  write_json_string(out, text ? &*text : nullptr, kMaxReportedTextCharacters);
}

void write_frame_member(std::string& out, const Rect& frame) {
  out += "\"frame\":{";
  write_frame_members(out, frame);
  out += "},";
}

void write_hit_member(AccessibilityService& ax, ElementRef system_wide, double x, double y,
                      std::string& out) {
  out += "\"hit\":";
  // The service takes float coordinates, while the "x" and "y" members of the line are written
  // from the doubles.
  OwnedElement hit(
      ax, ax.copy_element_at_position(system_wide, static_cast<float>(x), static_cast<float>(y)));
  if (hit) {
    // The owner returned by copy_named_element is a temporary that lives to the end of this
    // statement, so the reference taken from it stays valid while the object is written.
    write_element_json(ax, copy_named_element(ax, std::move(hit)).get(), out);
  } else {
    out += "null";
  }
}

// Nearest first; among equal distances the lower slot first.
void write_nearby_member(const nearby_labels& nearby, std::string& out) {
  out += ",\"nearby\":[";
  // `nearby` is const, so instead of sorting it each pass picks the closest slot not yet written.
  // Distances 30, 10, 20, 10 are written as slots 1, 3, 2, 0; the strict comparison is what keeps
  // slot 1 ahead of slot 3. The arrays are indexed up to `count`, so it must not exceed kSlots.
  std::array<bool, nearby_labels::kSlots> written{};
  for (int done = 0; done < nearby.count; ++done) {
    int chosen = -1;
    for (int slot = 0; slot < nearby.count; ++slot) {
      if (written[slot]) continue;
      if (chosen < 0 || nearby.distances[slot] < nearby.distances[chosen]) chosen = slot;
    }
    if (chosen < 0) break;
    written[chosen] = true;
    if (done > 0) out += ',';
    write_json_string(out, &nearby.labels[chosen], kMaxReportedTextCharacters);
  }
  out += ']';
}

}  // namespace

OwnedElement copy_element_attribute(AccessibilityService& ax, ElementRef element,
                                    std::string_view name) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(element, name, &raw);
  // Ownership is taken before `ok` is looked at, because a failed read can still hand back a
  // value, which then has to be released though it is not used.
  OwnedValue value(ax, raw);
  if (!ok || !value) return OwnedElement();
  // The element gets a reference of its own, since `value` gives its reference up on return.
  return OwnedElement(ax, ax.copy_element_value(value.get()));
}

std::optional<std::string> copy_string_attribute(AccessibilityService& ax, ElementRef element,
                                                 std::string_view attribute) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(element, attribute, &raw);
  OwnedValue value(ax, raw);
  std::string text;
  // A number or an element yields nothing, but an empty string is returned as a present, empty
  // text. Callers that need real text must test the length too.
  if (!ok || !value || !ax.copy_string_value(value.get(), &text)) return std::nullopt;
  return text;
}

std::optional<std::string> copy_own_label(AccessibilityService& ax, ElementRef element) {
  for (const std::string_view name : label_attributes) {
    std::optional<std::string> text = copy_string_attribute(ax, element, name);
    // Text is not trimmed, so a title of one space counts as a label and ends the search.
    if (text && utf16_length(*text) > 0) return text;
  }
  return std::nullopt;
}

std::optional<std::string> copy_element_label(AccessibilityService& ax, ElementRef element) {
  for (const std::string_view name : label_attributes) {
    std::optional<std::string> text = copy_string_attribute(ax, element, name);
    if (text && utf16_length(*text) > 0) return text;
    // The title element stands in for a missing title, so it is asked right after AXTitle and
    // before the description, value, placeholder and help.
    if (name != kAXTitle) continue;
    const OwnedElement title_element = copy_element_attribute(ax, element, kAXTitleUIElement);
    // copy_own_label does not follow a further AXTitleUIElement, so two elements that title each
    // other cannot cause endless recursion. If it finds nothing, the loop goes on with the
    // element's next attribute.
    if (title_element) text = copy_own_label(ax, title_element.get());
    if (text && utf16_length(*text) > 0) return text;
  }
  return std::nullopt;
}

void write_element_json(AccessibilityService& ax, ElementRef element, std::string& out) {
  std::optional<std::string> role = copy_string_attribute(ax, element, kAXRole);
  // Roles are words of the role vocabulary; one that cannot be read is unknown.
  if (!role || role->empty()) role = "AXUnknown";
  std::optional<std::string> label = copy_element_label(ax, element);
  // The parent is asked with its title element included, but the search ends there: an icon in an
  // unlabelled group gets an empty label even when the toolbar around the group has one.
  if (!label) {
    OwnedElement parent = copy_element_attribute(ax, element, kAXParent);
    if (parent) label = copy_element_label(ax, parent.get());
  }
  out += "{\"role\":";
  write_optional_string(out, role);
  out += ",\"label\":";
  write_optional_string(out, label);
  out += '}';
}

void write_focused_json(AccessibilityService& ax, ElementRef system_wide, std::string& out) {
  out += ",\"focused\":";
  OwnedElement focused = copy_element_attribute(ax, system_wide, kAXFocusedUIElement);
  if (focused) {
    write_element_json(ax, focused.get(), out);
  } else {
    out += "null";
  }
}

// `action` is copied in without JSON escaping, so it must be a plain word with no quotes,
// backslashes or control characters. The same holds for `action` and `method` in
// write_keyboard_line and write_result.
void write_click_line(const char* action, double x, double y, std::string& out) {
  out += "{\"action\":\"";
  out += action;
  out += "\",\"method\":\"coordinate\",\"matched\":false,";
  write_json_number_member(out, "x", x);
  out += ',';
  write_json_number_member(out, "y", y);
  out += ",\"hit\":null}\n";
}

void write_scroll_line(double x, double y, double delta_y, std::string& out) {
  out += "{\"action\":\"scroll\",\"method\":\"scroll\",";
  write_json_number_member(out, "x", x);
  out += ',';
  write_json_number_member(out, "y", y);
  out += ',';
  // printf rounds here, with halves going to even, so a delta of 2.5 is reported as 2 although the
  // wheel event carries 3.
  write_json_number_member(out, "deltaY", delta_y, "%.0f");
  out += "}\n";
}

void write_paste_line(std::string& out) {
  out += "{\"action\":\"paste\",\"method\":\"paste\"}\n";
}

void write_drag_line(Point from, Point to, std::string& out) {
  out += "{\"action\":\"drag\",\"method\":\"coordinate\",";
  write_json_number_member(out, "x", from.x);
  out += ',';
  write_json_number_member(out, "y", from.y);
  out += ',';
  write_json_number_member(out, "toX", to.x);
  out += ',';
  write_json_number_member(out, "toY", to.y);
  out += "}\n";
}

void write_keyboard_line(AccessibilityService& ax, ElementRef system_wide, const char* action,
                         const char* method, std::string& out) {
  out += "{\"action\":\"";
  out += action;
  out += "\",\"method\":\"";
  out += method;
  out += '"';
  // With no system-wide element there is nothing to ask for the focus, so `ax` is left untouched.
  if (system_wide != nullptr) {
    write_focused_json(ax, system_wide, out);
  } else {
    out += ",\"focused\":null";
  }
  out += "}\n";
}

void write_result(AccessibilityService& ax, ElementRef system_wide, const char* action,
                  const char* method, int matched, const Rect* frame, const nearby_labels& nearby,
                  double x, double y, std::string& out) {
  out += "{\"action\":\"";
  out += action;
  out += "\",\"method\":\"";
  out += method;
  out += "\",\"matched\":";
  out += matched != 0 ? "true" : "false";
  out += ',';
  write_json_number_member(out, "x", x);
  out += ',';
  write_json_number_member(out, "y", y);
  out += ',';
  // Without a frame the whole member is left out rather than written as null; its trailing comma
  // goes with it, so "hit" follows "y" correctly in both cases.
  if (frame != nullptr) write_frame_member(out, *frame);
  // The hit test and the focus read happen at this moment, so the line describes the screen as it
  // is when the line is written, not when the target was chosen.
  write_hit_member(ax, system_wide, x, y, out);
  write_focused_json(ax, system_wide, out);
  write_nearby_member(nearby, out);
  out += "}\n";
}

// Writes no braces, so that the caller can place the four members in an object of its own.
void write_frame_members(std::string& out, const Rect& frame) {
  write_json_number_member(out, "x", frame.origin.x);
  out += ',';
  write_json_number_member(out, "y", frame.origin.y);
  out += ',';
  write_json_number_member(out, "width", frame.size.width);
  out += ',';
  write_json_number_member(out, "height", frame.size.height);
}

}  // namespace tapdeck
