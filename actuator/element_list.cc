/*
 * Lists what a person could see in the window under a point, as one JSON line. run_elements has
 * list_elements find the window, walk its accessibility tree breadth-first and sort the finds into
 * reading order; write_elements_line then formats them. Each queue entry carries its chain of
 * parents and the label of the nearest listed element around it, which serve the tests for
 * visibility and repeated text. A count of queued elements and a time limit bound the walk, and
 * elements left out by either mark the list as truncated.
 */
#include "element_list.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "json_text.h"
#include "owned_ref.h"
#include "reports.h"
#include "smart_action.h"
#include "target_search.h"
#include "visible_part.h"

namespace tapdeck {
namespace {

// Elements with these roles are listed even without a label. With another role, such as
// AXStaticText, an element needs a label to be listed.
constexpr std::array<std::string_view, 13> listed_roles = {
    "AXButton",      "AXLink",        "AXMenuItem",  "AXMenuButton",  "AXCheckBox",
    "AXRadioButton", "AXTextField",   "AXTextArea",  "AXSearchField", "AXComboBox",
    "AXSlider",      "AXIncrementor", "AXSortButton"};

// One element waiting in the walk, with the label of the nearest listed element that holds
// it: a text that only repeats its button's label is not a second thing a person sees.
struct PendingStep {
  // Shared because the steps of the children are built on it: a parent stays alive as long as a
  // queued descendant refers to it.
  std::shared_ptr<WalkStep> step;
  std::shared_ptr<const std::string> holder_label;
};

// A pointer event at the centre of the visible part must reach the element, not a window
// over it.
bool covered(AccessibilityService& ax, ElementRef element, const Rect& visible) {
  return ax.element_covered_at(element,
                               static_cast<float>(visible.origin.x + visible.size.width / 2),
                               static_cast<float>(visible.origin.y + visible.size.height / 2));
}

// The element as listed, when a person sees it; its label otherwise stays with `pending`.
std::optional<ListedElement> read_listed(AccessibilityService& ax, PendingStep& pending) {
  WalkStep& step = *pending.step;
  ElementRef element = step.element.get();
  std::optional<std::string> role = copy_string_attribute(ax, element, kAXRole);
  std::optional<std::string> label = copy_element_label(ax, element);
  if (!label && !is_listed_role(role)) return std::nullopt;
  // A button "Save" that holds a static text "Save" gives one entry, while a text "Saved" in the
  // same button gets an entry of its own.
  if (role == "AXStaticText" && label && pending.holder_label && *pending.holder_label == *label) {
    return std::nullopt;
  }
  Rect frame;
  if (!element_frame(ax, element, &frame)) return std::nullopt;
  const std::optional<Rect> visible = visible_part(ax, step, frame);
  if (!visible || covered(ax, element, *visible)) return std::nullopt;
  // Reports the whole frame; the visible part only served to decide whether the element is listed.
  return ListedElement{role.value_or(""), label.value_or(""), frame};
}

// Appends the children in order while the queue can still be examined; true when some were
// left out for the budget.
bool append_children(AccessibilityService& ax, const PendingStep& parent,
                     std::vector<PendingStep>& queue, std::size_t queue_limit) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(parent.step->element.get(), kAXChildren, &raw);
  // Takes ownership before the result is checked, so that the early return releases the value too.
  OwnedValue children(ax, raw);
  if (!ok || !children) return false;
  const std::size_t count = ax.array_count(children.get());
  for (std::size_t index = 0; index < count; ++index) {
    // Examined entries stay in the queue, so its size counts everything queued since the start and
    // the limit holds for the whole walk. Returning here means that at least this child was left
    // out.
    if (queue.size() >= queue_limit) return true;
    OwnedElement child(ax, ax.copy_array_element(children.get(), index));
    // A child that cannot be copied is passed over without ending the loop or counting as
    // truncated.
    if (!child) continue;
    ax.prefetch_element(child.get());
    queue.push_back(
        {std::make_shared<WalkStep>(std::move(child), parent.step), parent.holder_label});
  }
  return false;
}

// Breadth-first under the window, which is itself not listed. It stops once the deadline is
// reached: the requests themselves end there, so what is left would only be read failing.
void walk_window(ActuatorPlatform& platform, ElementRef window, double deadline_ms,
                 ElementList& list) {
  AccessibilityService& ax = platform.accessibility();
  // The caller keeps its own reference to the window, so the walk takes another one for its first
  // step to own.
  OwnedElement first(ax, ax.retain_element(window));
  if (!first) return;
  ax.prefetch_tree(window);
  std::vector<PendingStep> queue;
  queue.push_back({std::make_shared<WalkStep>(std::move(first), nullptr), nullptr});
  const auto limit = static_cast<std::size_t>(kSearchBudget);
  // Indexed because append_children grows the vector during the loop, which can invalidate
  // iterators.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    // Checked only while an element is still waiting, so a walk that finishes just before the
    // deadline is not marked truncated.
    if (platform.monotonic_milliseconds() >= deadline_ms) {
      list.truncated = true;
      return;
    }
    // Moved out of the queue, because a reference into it could dangle once append_children makes
    // the vector reallocate.
    PendingStep current = std::move(queue[next]);
    // Skips the whole subtree, since the children of a hidden element are never queued.
    if (element_hidden(ax, current.step->element.get())) continue;
    if (next > 0) {
      if (std::optional<ListedElement> listed = read_listed(ax, current)) {
        // Must be set before append_children hands it to the children, and before the next line
        // moves the listed element away. An element that is not listed keeps the label it
        // inherited, so a text inside a plain group is still compared with the button around that
        // group.
        current.holder_label = std::make_shared<const std::string>(listed->label);
        list.elements.push_back(std::move(*listed));
      }
    }
    if (append_children(ax, current, queue, limit)) list.truncated = true;
  }
}

}  // namespace

bool is_listed_role(const std::optional<std::string>& role) {
  return role && std::find(listed_roles.begin(), listed_roles.end(), *role) != listed_roles.end();
}

// Sorts by top edge, cuts the result into rows and sorts each row by left edge. One comparison
// with a tolerance would not do: a can be level with b and b with c while a and c are not, which
// std::stable_sort does not allow. Elements with equal positions keep the order of the walk.
void sort_reading_order(std::vector<ListedElement>& elements) {
  std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
    return a.frame.origin.y < b.frame.origin.y;
  });
  for (std::size_t row_start = 0; row_start < elements.size();) {
    const double row_top = elements[row_start].frame.origin.y;
    std::size_t row_end = row_start + 1;
    // Measured from the first element of the row, so that small offsets do not add up: with a
    // tolerance t, tops at 0, t and 2t make two rows, not one.
    while (row_end < elements.size() &&
           elements[row_end].frame.origin.y - row_top <= kSameRowTolerance) {
      ++row_end;
    }
    std::stable_sort(
        elements.begin() + static_cast<std::ptrdiff_t>(row_start),
        elements.begin() + static_cast<std::ptrdiff_t>(row_end),
        [](const auto& a, const auto& b) { return a.frame.origin.x < b.frame.origin.x; });
    row_start = row_end;
  }
}

ElementList list_elements(ActuatorPlatform& platform, double x, double y) {
  ElementList list;
  AccessibilityService& ax = platform.accessibility();
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  if (!system_wide) return list;
  ax.set_messaging_timeout(system_wide.get(), kMessagingTimeoutSeconds);
  // The limit is kept in two forms: the service gets a duration for its requests, while the walk
  // compares the clock with this absolute time. Finding the window already uses up part of it.
  const double deadline_ms = platform.monotonic_milliseconds() + kSearchTimeMs;
  ax.set_request_deadline(system_wide.get(), kSearchTimeMs);
  OwnedElement pane;
  OwnedElement window = copy_window_under_point(ax, system_wide.get(), x, y, &pane);
  if (!window) return list;
  list.has_window = true;
  list.window_title = copy_string_attribute(ax, window.get(), kAXTitle).value_or("");
  element_frame(ax, window.get(), &list.window_frame);
  walk_window(platform, window.get(), deadline_ms, list);
  sort_reading_order(list.elements);
  return list;
}

void write_elements_line(const ElementList& list, std::string& out) {
  out += "{\"action\":\"elements\",\"window\":";
  if (list.has_window) {
    out += "{\"title\":";
    write_json_string(out, &list.window_title, kMaxReportedTextCharacters);
    out += ',';
    write_frame_members(out, list.window_frame);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"elements\":[";
  for (std::size_t index = 0; index < list.elements.size(); ++index) {
    const ListedElement& element = list.elements[index];
    if (index > 0) out += ',';
    out += "{\"role\":";
    write_json_string(out, &element.role, kMaxReportedTextCharacters);
    out += ",\"label\":";
    write_json_string(out, &element.label, kMaxReportedTextCharacters);
    out += ',';
    write_frame_members(out, element.frame);
    out += '}';
  }
  out += ']';
  // Written only when true, so a reader must take a missing member as false.
  if (list.truncated) out += ",\"truncated\":true";
  out += "}\n";
}

// Returns 0 even when no window was found; the line then has null for the window and an empty
// array of elements.
int run_elements(ActuatorPlatform& platform, double x, double y) {
  std::string line;
  write_elements_line(list_elements(platform, x, y), line);
  platform.write_output(line);
  return 0;
}

}  // namespace tapdeck
