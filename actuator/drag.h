#pragma once

#include <cstdint>
#include <vector>

#include "platform.h"

namespace tapdeck {

// A drag as toolkits take one: GTK starts a drag and drop past 8 pixels of motion with the
// button down (gtk-dnd-drag-threshold), Qt past 10 (startDragDistance); a slider or a scroll
// bar follows every motion. The first motion goes kDragStartStep pixels towards the target,
// the rest in steps of at most kDragStep pixels (between kMinDragSteps and kMaxDragSteps of
// them), each after a short pause, so that a toolkit that reads motion once per frame still
// sees a path; the release follows a last pause over the target (a drop target answers the
// motion first). Measured: a GTK 3 or GTK 4 entry's selected text drops into a text view
// this way, on X11 and sway, and not with a bare press, one move and a release.
inline constexpr double kDragStartStep = 16;
inline constexpr double kDragStep = 24;
inline constexpr int kMinDragSteps = 6;
inline constexpr int kMaxDragSteps = 40;
inline constexpr std::uint32_t kPauseAfterDragPressUs = 60000;
inline constexpr std::uint32_t kPauseBetweenDragMotionsUs = 16000;
inline constexpr std::uint32_t kPauseBeforeDropUs = 80000;

// The points of the motions between the press at `from` and the release at `to`, the last
// one `to` itself.
std::vector<Point> drag_path(Point from, Point to);

// Moves to `from`, presses the left button, moves along drag_path to `to` and releases
// there, then writes the drag result line. 0 on success; 1 when an event could not be
// created or delivered: a button already down is released where it went down (the drag
// ends where it began), and nothing is written.
int drag_between(ActuatorPlatform& platform, Point from, Point to);

}  // namespace tapdeck
