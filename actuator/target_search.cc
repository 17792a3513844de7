#include "target_search.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "unicode_text.h"

namespace tapdeck {
namespace {

constexpr std::array<std::string_view, 5> match_attributes = {kAXTitle, kAXDescription, kAXHelp,
                                                              kAXValue, kAXPlaceholderValue};

constexpr std::array<std::string_view, 4> text_input_roles = {"AXTextField", "AXTextArea",
                                                              "AXComboBox", "AXSearchField"};

// What the rules learn about one examined element. Each attribute is read at most once
// however many rules ask for it: the rules are those of the plain walk, only the repeated
// requests are saved.
class ExaminedElement {
 public:
  ExaminedElement(AccessibilityService& ax, ElementRef element) : ax_(ax), element_(element) {}

  ElementRef element() const { return element_; }

  // One of the label_attributes.
  const std::optional<std::string>& text(std::string_view name) {
    std::size_t index = 0;
    while (index + 1 < label_attributes.size() && label_attributes[index] != name) ++index;
    auto& slot = texts_[index];
    if (!slot) slot = copy_string_attribute(ax_, element_, name);
    return *slot;
  }

  const std::optional<std::string>& role() {
    if (!role_) role_ = copy_string_attribute(ax_, element_, kAXRole);
    return *role_;
  }

  const std::optional<Rect>& frame() {
    if (!frame_) {
      Rect rect;
      frame_ = element_frame(ax_, element_, &rect) ? std::optional<Rect>(rect) : std::nullopt;
    }
    return *frame_;
  }

  // Same answer as copy_element_label.
  const std::string* label() {
    for (const std::string_view name : label_attributes) {
      const std::optional<std::string>& value = text(name);
      if (value && utf16_length(*value) > 0) return &*value;
    }
    return nullptr;
  }

 private:
  AccessibilityService& ax_;
  ElementRef element_;
  std::array<std::optional<std::optional<std::string>>, 5> texts_;
  std::optional<std::optional<std::string>> role_;
  std::optional<std::optional<Rect>> frame_;
};

bool is_text_input_role(const std::optional<std::string>& role) {
  if (!role) return false;
  for (const std::string_view candidate : text_input_roles) {
    if (*role == candidate) return true;
  }
  return false;
}

// The target occurs in the text, or the text (longer than one unit) occurs in the target.
bool text_matches(const std::string& text, const SearchTarget& target) {
  const std::u32string folded = fold_case(text);
  if (contains_folded(folded, target.folded)) return true;
  return contains_folded(target.folded, folded) && utf16_length(text) > 1;
}

bool matches_target(ExaminedElement& examined, const SearchTarget& target) {
  for (const std::string_view name : match_attributes) {
    const std::optional<std::string>& text = examined.text(name);
    if (!text || utf16_length(*text) == 0) continue;
    if (text_matches(*text, target)) return true;
  }
  return false;
}

std::optional<int> rank_element(ExaminedElement& examined, const SearchRun& run) {
  if (matches_target(examined, run.target)) {
    if (!run.wants_text_input) return 0;
    return is_text_input_role(examined.role()) ? 0 : 1;
  }
  if (run.wants_text_input && is_text_input_role(examined.role())) return 2;
  return std::nullopt;
}

double distance_to_centre(const Rect& frame, const SearchRun& run) {
  const double mid_x = frame.origin.x + frame.size.width / 2;
  const double mid_y = frame.origin.y + frame.size.height / 2;
  return std::hypot(mid_x - run.x, mid_y - run.y);
}

void consider_best(AccessibilityService& ax, ExaminedElement& examined, SearchRun& run) {
  const std::optional<int> rank = rank_element(examined, run);
  if (!rank) return;
  const std::optional<Rect>& frame = examined.frame();
  if (!frame) return;
  const double distance = distance_to_centre(*frame, run);
  best_match& best = run.best;
  if (*rank < best.rank || (*rank == best.rank && distance < best.distance)) {
    best.element = OwnedElement(ax, ax.retain_element(examined.element()));
    best.frame = *frame;
    best.distance = distance;
    best.rank = *rank;
  }
}

void merge_nearby_label(nearby_labels& nearby, const std::string& label, double distance) {
  for (int slot = 0; slot < nearby.count; ++slot) {
    if (equal_ignoring_case(nearby.labels[slot], label)) {
      if (distance < nearby.distances[slot]) nearby.distances[slot] = distance;
      return;
    }
  }
  if (nearby.count < nearby_labels::kSlots) {
    nearby.labels[nearby.count] = label;
    nearby.distances[nearby.count] = distance;
    ++nearby.count;
    return;
  }
  int farthest = 0;
  for (int slot = 1; slot < nearby_labels::kSlots; ++slot) {
    if (nearby.distances[slot] > nearby.distances[farthest]) farthest = slot;
  }
  if (nearby.distances[farthest] > distance) {
    nearby.labels[farthest] = label;
    nearby.distances[farthest] = distance;
  }
}

// The label is checked before the frame: an unlabelled element is no candidate whatever its
// frame, and its extents need not be fetched.
void consider_nearby(ExaminedElement& examined, SearchRun& run) {
  const std::string* label = examined.label();
  if (label == nullptr) return;
  const std::size_t units = utf16_length(*label);
  if (units == 0 || units > kNearbyMaxLabelUnits) return;
  const std::optional<Rect>& frame = examined.frame();
  if (!frame || frame->size.height > kNearbyMaxHeight) return;
  const double distance = distance_to_centre(*frame, run);
  if (distance > kNearbyMaxDistance) return;
  merge_nearby_label(run.nearby, *label, distance);
}

// Appends the element's children in order, but only as many as the budget can still
// examine: later queue entries would never be reached.
void append_children(AccessibilityService& ax, ElementRef element, std::vector<OwnedElement>& queue,
                     std::size_t queue_limit) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(element, kAXChildren, &raw);
  OwnedValue children(ax, raw);
  if (!ok || !children) return;
  const std::size_t count = ax.array_count(children.get());
  for (std::size_t index = 0; index < count && queue.size() < queue_limit; ++index) {
    OwnedElement child(ax, ax.copy_array_element(children.get(), index));
    if (!child) continue;
    ax.prefetch_element(child.get());
    queue.push_back(std::move(child));
  }
}

}  // namespace

bool element_frame(AccessibilityService& ax, ElementRef element, Rect* frame) {
  ValueRef raw_position = nullptr;
  const bool position_ok = ax.copy_attribute_value(element, kAXPosition, &raw_position);
  OwnedValue position(ax, raw_position);
  if (!position_ok || !position) return false;
  ValueRef raw_size = nullptr;
  const bool size_ok = ax.copy_attribute_value(element, kAXSize, &raw_size);
  OwnedValue size(ax, raw_size);
  if (!size_ok || !size) return false;
  Rect rect;
  if (!ax.point_value(position.get(), &rect.origin) || !ax.size_value(size.get(), &rect.size)) {
    return false;
  }
  if (!(rect.size.width > 1.0 && rect.size.height > 1.0)) return false;
  *frame = rect;
  return true;
}

void search_tree(ActuatorPlatform& platform, ElementRef root, SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  const int examinable = kSearchBudget - run.visited_count;
  const std::size_t queue_limit = examinable > 0 ? static_cast<std::size_t>(examinable) : 1;
  OwnedElement first(ax, ax.retain_element(root));
  if (!first) return;
  ax.prefetch_tree(root);
  std::vector<OwnedElement> queue;
  queue.push_back(std::move(first));
  for (std::size_t next = 0; next < queue.size();) {
    if (run.visited_count > kSearchBudget - 1) return;
    if (platform.monotonic_milliseconds() > run.deadline_ms) return;
    OwnedElement current = std::move(queue[next++]);
    ++run.visited_count;
    ExaminedElement examined(ax, current.get());
    consider_best(ax, examined, run);
    consider_nearby(examined, run);
    append_children(ax, current.get(), queue, queue_limit);
  }
}

}  // namespace tapdeck
