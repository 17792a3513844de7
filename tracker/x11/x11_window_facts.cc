/*
 * Turns the raw facts read from an X11 window into the description the rest of the program uses:
 * frame, visibility, opacity and stacking layer. The functions work on their arguments alone and
 * ask the X server nothing, so the caller must gather facts and atoms first.
 */
#include "x11/x11_window_facts.h"

#include <algorithm>

namespace paneprobe {
namespace {

// The largest 32-bit value, so a full opacity gives exactly 1.0 and 2147483648 about 0.5.
constexpr double kOpaque = 4294967295.0;

// Atom 0 is X11's None, so it never matches, even if the list holds a 0.
bool holds(const std::vector<std::uint32_t>& atoms, std::uint32_t atom) {
  return atom != 0 && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// EWMH lists types in order of preference; the first one we know wins.
std::optional<double> type_layer(const X11WindowFacts& facts, const X11Atoms& atoms) {
  // The window's list is the outer loop, so its order decides, not that of the layer table.
  for (std::uint32_t type : facts.types) {
    for (const auto& [atom, layer] : atoms.type_layers) {
      if (atom != 0 && atom == type) return layer;
    }
  }
  return std::nullopt;
}

}  // namespace

WindowBounds x11_window_bounds(const X11WindowFacts& facts) {
  // The user sees the frame, so the decorations count as part of the window.
  double left = 0, right = 0, top = 0, bottom = 0;
  // The order is left, right, top, bottom. A list of another length counts as no decorations.
  if (facts.frame_extents.size() == 4) {
    left = facts.frame_extents[0];
    right = facts.frame_extents[1];
    top = facts.frame_extents[2];
    bottom = facts.frame_extents[3];
  }
  double border = facts.border_width;
  // With root_x 100, border 1, left and right 4 and width 200, x becomes 95 and the width 210.
  return WindowBounds{facts.root_x - border - left, facts.root_y - border - top,
                      facts.width + 2 * border + left + right,
                      facts.height + 2 * border + top + bottom};
}

double x11_window_layer(const X11WindowFacts& facts, const X11Atoms& atoms) {
  std::optional<double> layer = type_layer(facts, atoms);
  // A known type of layer 0 still lets the states decide, but it keeps the override_redirect rule
  // below from applying.
  if (layer && *layer != 0) return *layer;
  if (holds(facts.states, atoms.state_above)) return kLayerAbove;
  if (holds(facts.states, atoms.state_below)) return kLayerBelow;
  // Unmanaged windows (menus, tooltips of toolkits that set no type) float
  // above everything the window manager stacks.
  if (!layer && facts.override_redirect) return kLayerUnmanagedPopup;
  return 0;
}

// True just when x11_window_layer would reach its override_redirect test, so the two must change
// together.
bool x11_layer_depends_on_override_redirect(const X11WindowFacts& facts, const X11Atoms& atoms) {
  return !type_layer(facts, atoms) && !holds(facts.states, atoms.state_above) &&
         !holds(facts.states, atoms.state_below);
}

std::optional<double> x11_window_alpha(const X11WindowFacts& facts) {
  // The frame's opacity counts only when the window has none of its own.
  std::optional<std::uint32_t> opacity = facts.opacity ? facts.opacity : facts.frame_opacity;
  if (!opacity) return std::nullopt;
  return *opacity / kOpaque;
}

WindowDescription describe_x11_window(const X11WindowFacts& facts, const X11Atoms& atoms) {
  WindowDescription description;
  description.bounds = x11_window_bounds(facts);
  description.on_screen = facts.viewable && !holds(facts.states, atoms.state_hidden);
  description.alpha = x11_window_alpha(facts);
  description.layer = x11_window_layer(facts, atoms);
  return description;
}

}  // namespace paneprobe
