#pragma once

#include <climits>
#include <limits>
#include <string>

#include "owned_ref.h"
#include "platform.h"
#include "reports.h"

namespace tapdeck {

inline constexpr int kSearchBudget = 3000;
inline constexpr double kSearchTimeMs = 1800;
inline constexpr double kNearbyMaxHeight = 140;
inline constexpr double kNearbyMaxDistance = 260;
inline constexpr std::size_t kNearbyMaxLabelUnits = 60;

// The target text as the match test uses it.
struct SearchTarget {
  std::string text;
  std::u32string folded;
};

// The best element found so far, shared by every search of one run. Lower rank is better.
struct best_match {
  OwnedElement element;
  Rect frame;
  double distance = std::numeric_limits<double>::infinity();
  int rank = INT_MAX;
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
};

// The element's frame when both its position and size can be read and it is wider and
// taller than one point; false (and *frame untouched) otherwise.
bool element_frame(AccessibilityService& ax, ElementRef element, Rect* frame);

// Breadth-first search of the tree under `root` (borrowed) for the element that matches
// run.target best; also collects nearby labels. Stops when the run's budget is spent or its
// deadline has passed, tested before each element.
void search_tree(ActuatorPlatform& platform, ElementRef root, SearchRun& run);

}  // namespace tapdeck
