#pragma once

// Where an element is really on screen. Toolkits keep reporting elements SHOWING, with
// frames, where their ancestors no longer leave them room: GTK 4 draws a slid-shut
// revealer's button over the header bar, Qt places a closed drop-down's items near the
// screen's corner while the list is 0x0. An element is on screen only where its frame meets
// every ancestor's frame.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "owned_ref.h"
#include "platform.h"

namespace tapdeck {

// One element met by the search's walk, with the way up to the root it was found under.
// Each ancestor's role and frame are read once, and only when a descendant needs them.
struct WalkStep {
  WalkStep(OwnedElement held, std::shared_ptr<WalkStep> up)
      : element(std::move(held)), parent(std::move(up)) {}

  OwnedElement element;
  std::shared_ptr<WalkStep> parent;
  // Whether the element lies inside the document or pane under the point.
  bool in_point_pane = false;
  // What the ancestors leave on screen (nothing inside: unbounded), once known; and the
  // same if every ancestor's frame bounded, which the exceptions only widen.
  std::optional<std::optional<Rect>> room;
  std::optional<std::optional<Rect>> tightest_room;
  std::optional<std::optional<Rect>> frame;
  // What this element leaves on screen of what it holds (nothing inside: unbounded).
  std::optional<std::optional<Rect>> bound;
  std::optional<bool> inside_web;
  std::optional<std::optional<std::string>> role;
};

// The part of `frame`, the frame of step's element, that its ancestors leave on screen;
// nothing when none (or only a line of one point) is left.
std::optional<Rect> visible_part(AccessibilityService& ax, WalkStep& step, const Rect& frame);

}  // namespace tapdeck
