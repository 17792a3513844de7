#pragma once

#include <string_view>

#include "platform.h"
#include "pointer.h"
#include "target_search.h"

namespace tapdeck {

inline constexpr float kMessagingTimeoutSeconds = 0.3f;
inline constexpr std::uint32_t kPauseBeforeSmartReportUs = 150000;
// How long reading what the action hit and what has the focus may take after the action: its
// own bound, so that a search that spent all its time still leaves the line its elements.
inline constexpr double kReportTimeMs = 1000;

// True when one of the text-input keywords occurs in the target, ignoring case.
bool target_wants_text_input(std::string_view target);

// The target as the search matches it: folded as a person reads it, and for a target that
// names a text input the words it says beside the control word ("search" of "the search
// box", "email" of "email input").
SearchTarget read_search_target(std::string_view target);

// Hit-tests (x, y) and walks up to the nearest window; when the walk finds none, the
// AXWindow attribute of where it stopped decides. On the way, the nearest document or scroll
// pane holding the point is kept in *pane. Empty when there is no window there.
OwnedElement copy_window_under_point(AccessibilityService& ax, ElementRef system_wide, double x,
                                     double y, OwnedElement* pane);

// One smart command as read from the command line.
struct SmartRequest {
  pointer_kind kind;
  const char* action;  // the "action" member of the result line
  bool pause;          // wait before reading what the action hit (clicks)
  double x;
  double y;
  const char* target;
};

// Performs a smart command: searches the window under (x, y), then if needed the focused
// window, for the element that matches `target` best and performs `kind` at its centre, or
// at (x, y) when nothing matches; writes the result line. Every request of the search, the
// window lookups included, ends by its deadline; those of the line within kReportTimeMs. 0 when a
// line was written, 1 when the pointer action failed (nothing written).
int run_smart_action(ActuatorPlatform& platform, const SmartRequest& request);

}  // namespace tapdeck
