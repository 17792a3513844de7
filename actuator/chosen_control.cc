#include "chosen_control.h"

#include <optional>
#include <string>
#include <vector>

#include "owned_ref.h"
#include "reports.h"

namespace tapdeck {
namespace {

// How many containers up a label may sit alone (a web page's text inside its span).
constexpr int kMaxWrapperLevels = 2;

std::vector<OwnedElement> copy_children(AccessibilityService& ax, ElementRef element) {
  std::vector<OwnedElement> children;
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(element, kAXChildren, &raw);
  OwnedValue value(ax, raw);
  if (!ok || !value) return children;
  for (std::size_t index = 0; index < ax.array_count(value.get()); ++index) {
    OwnedElement child(ax, ax.copy_array_element(value.get(), index));
    if (child) children.push_back(std::move(child));
  }
  return children;
}

bool is_input_control(const std::optional<std::string>& role) {
  return is_text_input_role(role) || role == "AXIncrementor" || role == "AXSlider";
}

// True when the label names some element by relation (shown or not).
bool titles_by_relation(AccessibilityService& ax, ElementRef label) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(label, kAXServesAsTitleForUIElements, &raw);
  OwnedValue controls(ax, raw);
  if (!ok || !controls) return false;
  for (std::size_t index = 0; index < ax.array_count(controls.get()); ++index) {
    if (OwnedElement(ax, ax.copy_array_element(controls.get(), index))) return true;
  }
  return false;
}

// The container a label shares with its field: its parent, or further up while the label
// (and what wraps it) is all a container holds. `*from` is the child the label lies in.
OwnedElement copy_label_container(AccessibilityService& ax, ElementRef label, OwnedElement* from) {
  *from = OwnedElement(ax, ax.retain_element(label));
  OwnedElement container = copy_element_attribute(ax, label, kAXParent);
  for (int level = 0; container && level < kMaxWrapperLevels; ++level) {
    if (copy_children(ax, container.get()).size() != 1) break;
    OwnedElement parent = copy_element_attribute(ax, container.get(), kAXParent);
    if (!parent) break;
    *from = std::move(container);
    container = std::move(parent);
  }
  return container;
}

// The shown input controls beside the label among the container's children and theirs,
// but not inside the label's own branch: the first at its right and below it, and how many.
struct BesideControls {
  struct Found {
    OwnedElement control;
    Rect frame;
    int count = 0;
  };
  Found right;
  Found below;
  int looked_at = 0;
};

void note_beside(AccessibilityService& ax, ElementRef element, const Rect& frame,
                 BesideControls::Found& found) {
  if (++found.count > 1) return;
  found.control = OwnedElement(ax, ax.retain_element(element));
  found.frame = frame;
}

void look_beside(AccessibilityService& ax, ElementRef element, const Rect& label, int depth,
                 BesideControls& beside) {
  if (++beside.looked_at > kMaxPassingWalk) return;
  if (element_hidden(ax, element)) return;
  if (is_input_control(copy_string_attribute(ax, element, kAXRole))) {
    Rect frame;
    if (!element_frame(ax, element, &frame)) return;
    const Beside where = where_beside(label, frame);
    if (where == Beside::right) note_beside(ax, element, frame, beside.right);
    if (where == Beside::below) note_beside(ax, element, frame, beside.below);
    return;
  }
  if (depth == 0) return;
  for (const OwnedElement& child : copy_children(ax, element)) {
    look_beside(ax, child.get(), label, depth - 1, beside);
  }
}

// Counts the shown text inputs under `element`, stopping at two; false when the walk could
// not finish (too large, or the run's time is up).
bool count_text_inputs(ActuatorPlatform& platform, ElementRef element, double deadline_ms,
                       int* count, OwnedElement* input, Rect* frame) {
  AccessibilityService& ax = platform.accessibility();
  std::vector<OwnedElement> queue = copy_children(ax, element);
  for (std::size_t next = 0; next < queue.size() && *count < 2; ++next) {
    const bool too_large = next >= static_cast<std::size_t>(kMaxPassingWalk);
    if (too_large || platform.monotonic_milliseconds() > deadline_ms) return false;
    ElementRef current = queue[next].get();
    if (element_hidden(ax, current)) continue;
    if (is_text_input_role(copy_string_attribute(ax, current, kAXRole))) {
      Rect found;
      if (element_frame(ax, current, &found) && ++*count == 1) {
        *input = OwnedElement(ax, ax.retain_element(current));
        *frame = found;
      }
      continue;
    }
    for (OwnedElement& child : copy_children(ax, current)) queue.push_back(std::move(child));
  }
  return true;
}

}  // namespace

Beside where_beside(const Rect& label, const Rect& control) {
  const double height = label.size.height;
  const double slack = height / 4;
  const double label_right = label.origin.x + label.size.width;
  const double label_bottom = label.origin.y + label.size.height;
  const double label_mid_y = label.origin.y + height / 2;
  const bool right_gap_ok = control.origin.x >= label_right - slack &&
                            control.origin.x - label_right <= kBesideGapHeights * height;
  const bool same_line =
      control.origin.y <= label_mid_y && label_mid_y <= control.origin.y + control.size.height;
  if (right_gap_ok && same_line) return Beside::right;
  const bool below_gap_ok = control.origin.y >= label_bottom - slack &&
                            control.origin.y - label_bottom <= kBelowGapHeights * height;
  const bool same_column =
      control.origin.x < label_right && label.origin.x < control.origin.x + control.size.width;
  return below_gap_ok && same_column ? Beside::below : Beside::no;
}

void pass_label_to_control_beside(AccessibilityService& ax, SearchRun& run) {
  if (!run.best.element) return;
  ElementRef label = run.best.element.get();
  if (copy_string_attribute(ax, label, kAXRole) != "AXStaticText") return;
  if (titles_by_relation(ax, label)) return;
  OwnedElement from;
  OwnedElement container = copy_label_container(ax, label, &from);
  if (!container) return;
  const std::vector<OwnedElement> siblings = copy_children(ax, container.get());
  if (siblings.size() > static_cast<std::size_t>(kMaxPassingWalk)) return;  // no form
  BesideControls beside;
  for (const OwnedElement& child : siblings) {
    if (ax.elements_equal(child.get(), from.get())) continue;
    look_beside(ax, child.get(), run.best.frame, 1, beside);
  }
  if (beside.looked_at > kMaxPassingWalk) return;  // no form: too much to tell
  // Reading order: the line goes on at the label's right before the next line begins.
  BesideControls::Found& next = beside.right.count > 0 ? beside.right : beside.below;
  if (next.count == 1) pass_choice(run, std::move(next.control), next.frame);
}

void pass_container_to_sole_input(ActuatorPlatform& platform, SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  if (!run.best.element) return;
  if (is_text_input_role(copy_string_attribute(ax, run.best.element.get(), kAXRole))) return;
  int count = 0;
  OwnedElement input;
  Rect frame;
  if (!count_text_inputs(platform, run.best.element.get(), run.deadline_ms, &count, &input,
                         &frame)) {
    return;
  }
  if (count == 1) pass_choice(run, std::move(input), frame);
}

}  // namespace tapdeck
