#pragma once

// After the search: where the element chosen for its text is not what a person acting on
// that text means, the choice passes to the control that is (as a label with a relation
// gives way to the control it titles, prefer_titled_control).

#include "platform.h"
#include "target_search.h"

namespace tapdeck {

// How far a control may lie from a label and still be the one it names, in label heights:
// to its right, and below it. Dialogs leave one column spacing (6-12 px) between a label's
// allocation and its field, and forms a line's gap below a label above its field.
inline constexpr double kBesideGapHeights = 2.0;
inline constexpr double kBelowGapHeights = 1.0;
// At most this many elements are looked at for one passing: a container of thousands of
// elements is no form.
inline constexpr int kMaxPassingWalk = 300;

// A chosen static text that labels nothing by relation (many hand-built dialogs and forms put
// "Replace with:" beside its field without one) passes to the input control beside it in
// reading order: at its right, or else just below it, in the same container. Only when exactly
// one shown control is there; otherwise the label stays chosen.
void pass_label_to_control_beside(AccessibilityService& ax, SearchRun& run);

// For a target that names a text input: a chosen element that is none but holds exactly one
// shown text input (a dock titled "Search" around its unnamed field) passes to that input.
void pass_container_to_sole_input(ActuatorPlatform& platform, SearchRun& run);

// Where `control` lies from `label` as a label's field does: next in reading order on the
// same line, or on the next line below it.
enum class Beside { no, right, below };
Beside where_beside(const Rect& label, const Rect& control);

}  // namespace tapdeck
