#pragma once

#include <climits>
#include <limits>
#include <optional>
#include <string>

#include "owned_ref.h"
#include "platform.h"
#include "reports.h"

namespace tapdeck {

inline constexpr int kSearchBudget = 3000;
inline constexpr double kSearchTimeMs = 1800;
// The end of the deadline that the walk for the choice leaves to the nearby labels when it
// runs that long: a search cut short still tells what lies around the point.
inline constexpr double kNearbyReserveMs = 150;
inline constexpr double kNearbyMaxHeight = 140;
inline constexpr double kNearbyMaxDistance = 260;
inline constexpr std::size_t kNearbyMaxLabelUnits = 60;

// The target text as the match test uses it, folded as a person reads it (fold_for_reading).
struct SearchTarget {
  std::string text;
  std::u32string folded;
  // For a target that names a text input: the words it says beside the control word ("search"
  // of "search box"), tried against text-input elements too. Empty when there are none.
  std::u32string input_words;
};

// How an element's text meets the target: the text equals it, the text contains it, or the
// text (as whole words) is contained in it. Lower is better.
enum class MatchQuality : int { equal = 0, contains_target = 1, in_target = 2 };

// The best element found so far, shared by every search of one run. Lower rank is better;
// within a rank, better quality; then the shorter distance.
struct best_match {
  OwnedElement element;
  Rect frame;
  // The part of the frame on screen: the action point is its centre.
  Rect visible;
  double distance = std::numeric_limits<double>::infinity();
  int rank = INT_MAX;
  MatchQuality quality = MatchQuality::in_target;
  // For a text-input target: an input outside the document or pane under the point.
  bool outside_point_pane = false;
  // The element only shows its text (a static text, a column header): at equal rank and
  // quality anything else that meets the target comes first.
  bool shows_text_only = false;
  // The element whose text titles `element` (a label beside an entry); that label is then
  // never chosen over the control it names.
  OwnedElement title_element;
};

// Everything the searches of one smart action share: what is sought, from where, what was
// found, and the budget and deadline that bound them together.
struct SearchRun {
  SearchTarget target;
  bool wants_text_input = false;
  double x = 0;
  double y = 0;
  double deadline_ms = 0;
  int visited_count = 0;
  best_match best;
  nearby_labels nearby;
  // The nearest document or scroll pane that holds the element under the point, when there
  // is one: for a text-input target the inputs inside it come before those outside.
  OwnedElement point_pane;
};

// AXTextField, AXTextArea, AXComboBox or AXSearchField.
bool is_text_input_role(const std::optional<std::string>& role);

// The element's frame when both its position and size can be read and it is wider and
// taller than one point; false (and *frame untouched) otherwise.
bool element_frame(AccessibilityService& ax, ElementRef element, Rect* frame);

// Whether the element says it is hidden; an element that cannot tell is not.
bool element_hidden(AccessibilityService& ax, ElementRef element);

// Breadth-first search of the tree under `root` (borrowed) for the element that matches
// run.target best; then collects nearby labels, in the same order, from the elements it
// examined. Only the part of an element inside all its ancestors' frames is on screen
// (visible_part), and the best element must not lie under another window at the centre of
// that part. The walk stops when the run's budget is spent or when less than
// kNearbyReserveMs is left before its deadline, the labels when the deadline has passed,
// each tested before each element; when neither is cut short the answer is that of one walk
// applying both rules to each element.
void search_tree(ActuatorPlatform& platform, ElementRef root, SearchRun& run);

// When the best element is a label that titles a control (the label "Encoding:" of a combo
// box named after its current item), the control becomes the best element: a person naming
// the label means the control. Only a control that is shown and has a usable frame.
void prefer_titled_control(AccessibilityService& ax, SearchRun& run);

// The choice passes from the best element to `control` (shown, with this usable frame): the
// best element becomes the control's title element.
void pass_choice(SearchRun& run, OwnedElement control, const Rect& frame);

}  // namespace tapdeck
