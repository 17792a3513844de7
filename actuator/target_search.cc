#include "target_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "unicode_text.h"
#include "visible_part.h"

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

  // One of the label_attributes; the title is the label of the title element when the
  // element has none of its own.
  const std::optional<std::string>& text(std::string_view name) {
    std::size_t index = 0;
    while (index + 1 < label_attributes.size() && label_attributes[index] != name) ++index;
    auto& slot = texts_[index];
    if (!slot) slot = name == kAXTitle ? read_title() : copy_string_attribute(ax_, element_, name);
    return *slot;
  }

  // The element that titles this one, when its title came from there.
  ElementRef title_element() {
    text(kAXTitle);
    return title_element_.get();
  }

  const std::optional<std::string>& role() {
    if (!role_) role_ = copy_string_attribute(ax_, element_, kAXRole);
    return *role_;
  }

  const std::optional<std::string>& subrole() {
    if (!subrole_) subrole_ = copy_string_attribute(ax_, element_, kAXSubrole);
    return *subrole_;
  }

  const std::optional<Rect>& frame() {
    if (!frame_) {
      Rect rect;
      frame_ = element_frame(ax_, element_, &rect) ? std::optional<Rect>(rect) : std::nullopt;
    }
    return *frame_;
  }

  bool hidden() { return element_hidden(ax_, element_); }

  // Same answer as copy_element_label.
  const std::string* label() {
    for (const std::string_view name : label_attributes) {
      const std::optional<std::string>& value = text(name);
      if (value && utf16_length(*value) > 0) return &*value;
    }
    return nullptr;
  }

 private:
  std::optional<std::string> read_title() {
    std::optional<std::string> own = copy_string_attribute(ax_, element_, kAXTitle);
    if (own && utf16_length(*own) > 0) return own;
    OwnedElement titler = copy_element_attribute(ax_, element_, kAXTitleUIElement);
    if (!titler) return own;
    std::optional<std::string> title = copy_own_label(ax_, titler.get());
    if (!title) return own;
    title_element_ = std::move(titler);
    return title;
  }

  AccessibilityService& ax_;
  ElementRef element_;
  std::array<std::optional<std::optional<std::string>>, 5> texts_;
  OwnedElement title_element_;
  std::optional<std::optional<std::string>> role_;
  std::optional<std::optional<std::string>> subrole_;
  std::optional<std::optional<Rect>> frame_;
};

std::size_t utf16_units(const std::u32string& text) {
  std::size_t units = 0;
  for (const char32_t code_point : text) units += code_point > 0xFFFF ? 2 : 1;
  return units;
}

// How a text (folded for reading) meets a sought text; nothing when it does not.
std::optional<MatchQuality> text_quality(const std::u32string& text, const std::u32string& sought) {
  if (text.empty() || sought.empty()) return std::nullopt;
  if (text == sought) return MatchQuality::equal;
  if (contains_folded(text, sought)) return MatchQuality::contains_target;
  if (utf16_units(text) > 1 && contains_words(sought, text)) return MatchQuality::in_target;
  return std::nullopt;
}

std::optional<MatchQuality> better(std::optional<MatchQuality> a, std::optional<MatchQuality> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The best quality with which any of the element's match_attributes meets `sought`.
std::optional<MatchQuality> match_quality(ExaminedElement& examined, const std::u32string& sought) {
  std::optional<MatchQuality> best;
  for (const std::string_view name : match_attributes) {
    const std::optional<std::string>& text = examined.text(name);
    if (!text || utf16_length(*text) == 0) continue;
    best = better(best, text_quality(fold_for_reading(*text), sought));
    if (best == MatchQuality::equal) break;
  }
  return best;
}

struct Score {
  int rank;
  MatchQuality quality;
  bool outside_point_pane = false;
  bool shows_text_only = false;
};

// A static text or a column header: it shows a text, but acting on it does nothing that the
// text names.
bool shows_text_only(ExaminedElement& examined) {
  const std::optional<std::string>& role = examined.role();
  if (role == "AXStaticText") return true;
  return role == "AXButton" && examined.subrole() == kAXSortButtonSubrole;
}

std::optional<Score> score_element(ExaminedElement& examined, const SearchRun& run,
                                   bool in_point_pane) {
  const std::optional<MatchQuality> quality = match_quality(examined, run.target.folded);
  if (!run.wants_text_input) {
    if (!quality) return std::nullopt;
    return Score{0, *quality, false, shows_text_only(examined)};
  }
  if (!is_text_input_role(examined.role())) {
    if (!quality) return std::nullopt;
    return Score{1, *quality, false, shows_text_only(examined)};
  }
  const bool outside = run.point_pane && !in_point_pane;
  const std::optional<MatchQuality> input_quality =
      better(quality, match_quality(examined, run.target.input_words));
  if (input_quality) return Score{0, *input_quality, outside};
  return Score{2, MatchQuality::equal, outside};
}

double distance_to_centre(const Rect& frame, const SearchRun& run) {
  const double mid_x = frame.origin.x + frame.size.width / 2;
  const double mid_y = frame.origin.y + frame.size.height / 2;
  return std::hypot(mid_x - run.x, mid_y - run.y);
}

// From the point to the nearest point of the frame (0 inside it).
double distance_to_frame(const Rect& frame, const SearchRun& run) {
  const double dx =
      std::max({frame.origin.x - run.x, 0.0, run.x - frame.origin.x - frame.size.width});
  const double dy =
      std::max({frame.origin.y - run.y, 0.0, run.y - frame.origin.y - frame.size.height});
  return std::hypot(dx, dy);
}

// The part of the element's frame that is on screen: inside every ancestor's frame.
std::optional<Rect> frame_on_screen(AccessibilityService& ax, ExaminedElement& examined,
                                    WalkStep& step) {
  const std::optional<Rect>& frame = examined.frame();
  if (!frame) return std::nullopt;
  return visible_part(ax, step, *frame);
}

// A pointer event at the centre of the visible part must reach the element itself, not a
// menu or window over it.
bool covered(AccessibilityService& ax, ElementRef element, const Rect& visible) {
  return ax.element_covered_at(element,
                               static_cast<float>(visible.origin.x + visible.size.width / 2),
                               static_cast<float>(visible.origin.y + visible.size.height / 2));
}

bool beats_best(const Score& score, double distance, ElementRef title_element,
                AccessibilityService& ax, const best_match& best) {
  if (score.rank != best.rank) return score.rank < best.rank;
  if (score.quality != best.quality) return score.quality < best.quality;
  if (score.outside_point_pane != best.outside_point_pane) return best.outside_point_pane;
  if (score.shows_text_only != best.shows_text_only) return best.shows_text_only;
  // A control titled by the best element (its label) is what the label names.
  if (title_element != nullptr && best.element &&
      ax.elements_equal(title_element, best.element.get())) {
    return true;
  }
  return distance < best.distance;
}

void consider_best(AccessibilityService& ax, ExaminedElement& examined, WalkStep& step,
                   SearchRun& run) {
  best_match& best = run.best;
  if (best.title_element && ax.elements_equal(examined.element(), best.title_element.get())) {
    return;  // the label of the chosen control
  }
  const std::optional<Score> score = score_element(examined, run, step.in_point_pane);
  if (!score) return;
  const std::optional<Rect> visible = frame_on_screen(ax, examined, step);
  if (!visible) return;
  const double distance = distance_to_centre(*visible, run);
  ElementRef title_element = examined.title_element();
  if (!beats_best(*score, distance, title_element, ax, best)) return;
  if (covered(ax, examined.element(), *visible)) return;
  best.element = OwnedElement(ax, ax.retain_element(examined.element()));
  best.title_element = title_element != nullptr ? OwnedElement(ax, ax.retain_element(title_element))
                                                : OwnedElement();
  best.frame = *examined.frame();
  best.visible = *visible;
  best.distance = distance;
  best.rank = score->rank;
  best.quality = score->quality;
  best.outside_point_pane = score->outside_point_pane;
  best.shows_text_only = score->shows_text_only;
}

void merge_nearby_label(nearby_labels& nearby, const std::string& label, double distance) {
  for (int slot = 0; slot < nearby.count; ++slot) {
    if (equal_as_read(nearby.labels[slot], label)) {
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

// An element whose label may be a nearby label, once its frame is known.
struct NearbyCandidate {
  std::shared_ptr<WalkStep> step;
  std::string label;
};

// The label is checked before the frame: an unlabelled element is no candidate whatever its
// frame, and its extents need not be fetched.
void note_nearby_candidate(ExaminedElement& examined, const std::shared_ptr<WalkStep>& step,
                           std::vector<NearbyCandidate>& candidates) {
  const std::string* label = examined.label();
  if (label == nullptr) return;
  const std::size_t units = utf16_length(*label);
  if (units == 0 || units > kNearbyMaxLabelUnits) return;
  candidates.push_back(NearbyCandidate{step, *label});
}

void consider_nearby(AccessibilityService& ax, const NearbyCandidate& candidate, SearchRun& run) {
  ExaminedElement examined(ax, candidate.step->element.get());
  WalkStep& step = *candidate.step;
  const std::string* label = &candidate.label;
  const std::optional<Rect>& frame = examined.frame();
  if (!frame || frame->size.height > kNearbyMaxHeight) return;
  // The visible part lies inside the frame: a frame too far holds no part near enough, and
  // what its ancestors leave of it need not be asked.
  if (distance_to_frame(*frame, run) > kNearbyMaxDistance) return;
  const std::optional<Rect> visible = frame_on_screen(ax, examined, step);
  if (!visible) return;
  const double distance = distance_to_centre(*visible, run);
  if (distance > kNearbyMaxDistance) return;
  merge_nearby_label(run.nearby, *label, distance);
}

// The frames of the candidates, in the order of the walk, while the deadline allows: the
// rules are those of one walk that reads each element's frame where it meets it, the frames
// are only asked after the choice, which needs few of them.
void collect_nearby(ActuatorPlatform& platform, const std::vector<NearbyCandidate>& candidates,
                    SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  for (const NearbyCandidate& candidate : candidates)
    ax.prefetch_frame(candidate.step->element.get());
  for (const NearbyCandidate& candidate : candidates) {
    if (platform.monotonic_milliseconds() > run.deadline_ms) return;
    consider_nearby(ax, candidate, run);
  }
}

// Appends the element's children in order, but only as many as the budget can still
// examine: later queue entries would never be reached.
void append_children(AccessibilityService& ax, const std::shared_ptr<WalkStep>& parent,
                     std::vector<std::shared_ptr<WalkStep>>& queue, std::size_t queue_limit) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(parent->element.get(), kAXChildren, &raw);
  OwnedValue children(ax, raw);
  if (!ok || !children) return;
  const std::size_t count = ax.array_count(children.get());
  for (std::size_t index = 0; index < count && queue.size() < queue_limit; ++index) {
    OwnedElement child(ax, ax.copy_array_element(children.get(), index));
    if (!child) continue;
    ax.prefetch_element_without_frame(child.get());
    auto step = std::make_shared<WalkStep>(std::move(child), parent);
    step->in_point_pane = parent->in_point_pane;
    queue.push_back(std::move(step));
  }
}

// The first element of the label's AXServesAsTitleForUIElements that is shown and has a frame.
OwnedElement copy_shown_titled_control(AccessibilityService& ax, ElementRef label, Rect* frame) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(label, kAXServesAsTitleForUIElements, &raw);
  OwnedValue controls(ax, raw);
  if (!ok || !controls) return OwnedElement();
  for (std::size_t index = 0; index < ax.array_count(controls.get()); ++index) {
    OwnedElement control(ax, ax.copy_array_element(controls.get(), index));
    if (!control) continue;
    ExaminedElement examined(ax, control.get());
    if (!examined.hidden() && element_frame(ax, control.get(), frame)) return control;
  }
  return OwnedElement();
}

// The walk that decides the choice: breadth-first, each element examined once in order, its
// frame read only when it matches; the elements that may give a nearby label are noted for
// later.
void walk_for_choice(ActuatorPlatform& platform, std::vector<std::shared_ptr<WalkStep>>& queue,
                     std::size_t queue_limit, std::vector<NearbyCandidate>& candidates,
                     SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  for (std::size_t next = 0; next < queue.size();) {
    if (run.visited_count > kSearchBudget - 1) return;
    if (platform.monotonic_milliseconds() > run.deadline_ms - kNearbyReserveMs) return;
    std::shared_ptr<WalkStep> current = std::move(queue[next++]);
    ++run.visited_count;
    ExaminedElement examined(ax, current->element.get());
    // Nothing inside an element that is not shown is shown either.
    if (examined.hidden()) continue;
    current->in_point_pane =
        current->in_point_pane ||
        (run.point_pane && ax.elements_equal(current->element.get(), run.point_pane.get()));
    consider_best(ax, examined, *current, run);
    note_nearby_candidate(examined, current, candidates);
    append_children(ax, current, queue, queue_limit);
  }
}

}  // namespace

bool is_text_input_role(const std::optional<std::string>& role) {
  if (!role) return false;
  for (const std::string_view candidate : text_input_roles) {
    if (*role == candidate) return true;
  }
  return false;
}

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

bool element_hidden(AccessibilityService& ax, ElementRef element) {
  ValueRef raw = nullptr;
  const bool ok = ax.copy_attribute_value(element, kAXHidden, &raw);
  OwnedValue value(ax, raw);
  bool flag = false;
  return ok && value && ax.boolean_value(value.get(), &flag) && flag;
}

void search_tree(ActuatorPlatform& platform, ElementRef root, SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  const int examinable = kSearchBudget - run.visited_count;
  const std::size_t queue_limit = examinable > 0 ? static_cast<std::size_t>(examinable) : 1;
  OwnedElement first(ax, ax.retain_element(root));
  if (!first) return;
  ax.prefetch_tree(root);
  std::vector<std::shared_ptr<WalkStep>> queue;
  queue.push_back(std::make_shared<WalkStep>(std::move(first), nullptr));
  std::vector<NearbyCandidate> candidates;
  walk_for_choice(platform, queue, queue_limit, candidates, run);
  // A walk cut short leaves requests queued for elements it will not examine: the frames
  // of the nearby labels go first.
  ax.drop_prefetches();
  collect_nearby(platform, candidates, run);
}

void prefer_titled_control(AccessibilityService& ax, SearchRun& run) {
  if (!run.best.element) return;
  Rect frame;
  OwnedElement control = copy_shown_titled_control(ax, run.best.element.get(), &frame);
  if (control) pass_choice(run, std::move(control), frame);
}

void pass_choice(SearchRun& run, OwnedElement control, const Rect& frame) {
  run.best.title_element = std::move(run.best.element);
  run.best.element = std::move(control);
  run.best.frame = frame;
  run.best.visible = frame;
  run.best.distance = distance_to_centre(frame, run);
}

}  // namespace tapdeck
