/*
 * Derives a window's frame, content, visibility, opacity and layer from values read beforehand,
 * without talking to a server. describe_x11_window combines the separate rules into one
 * WindowFacts. The layer rule and x11_layer_depends_on_override_redirect rest on the same type
 * lookup and must be changed together.
 */
#include "windows/x11/x11_window_facts.h"

#include <algorithm>

namespace desktop {
namespace {

// The largest 32-bit value, so a full opacity property divides to exactly 1.0.
constexpr double kOpaque = 4294967295.0;

bool holds(const std::vector<std::uint32_t>& atoms, std::uint32_t atom) {
  return atom != 0 && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// EWMH lists types in order of preference; the first one we know wins.
std::optional<std::int32_t> type_layer(const X11WindowFacts& facts, const X11Atoms& atoms) {
  for (std::uint32_t type : facts.types) {
    for (const auto& [atom, layer] : atoms.type_layers) {
      if (atom != 0 && atom == type) return layer;
    }
  }
  return std::nullopt;
}

}  // namespace

ScreenRect x11_window_frame(const X11WindowFacts& facts) {
  // The user sees the frame, so the decorations count as part of the window.
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  // A list of any other length is ignored as a whole, leaving the frame at content plus border.
  if (facts.frame_extents.size() == 4) {
    left = facts.frame_extents[0];
    right = facts.frame_extents[1];
    top = facts.frame_extents[2];
    bottom = facts.frame_extents[3];
  }
  // Signed 64-bit arithmetic keeps the unsigned inputs from wrapping below zero. With root_x 101,
  // border 2 and left and right 1, x is 101 - 2 - 1 = 98 and a width of 300 becomes 300 + 4 + 1 +
  // 1 = 306.
  const std::int64_t border = facts.border_width;
  return ScreenRect{static_cast<std::int32_t>(facts.root_x - border - left),
                    static_cast<std::int32_t>(facts.root_y - border - top),
                    static_cast<std::int32_t>(facts.width + 2 * border + left + right),
                    static_cast<std::int32_t>(facts.height + 2 * border + top + bottom)};
}

ScreenRect x11_window_content(const X11WindowFacts& facts) {
  return ScreenRect{facts.root_x, facts.root_y, static_cast<std::int32_t>(facts.width),
                    static_cast<std::int32_t>(facts.height)};
}

std::int32_t x11_window_layer(const X11WindowFacts& facts, const X11Atoms& atoms) {
  std::optional<std::int32_t> layer = type_layer(facts, atoms);
  // A known type on layer 0 does not settle the matter: above and below can still move it, whereas
  // a dock stays at 20 whatever its states.
  if (layer && *layer != 0) return *layer;
  if (holds(facts.states, atoms.state_above)) return kLayerAbove;
  if (holds(facts.states, atoms.state_below)) return kLayerBelow;
  // Unmanaged windows (menus, tooltips of toolkits that set no type) float
  // above everything the window manager stacks.
  if (!layer && facts.override_redirect) return kLayerUnmanagedPopup;
  return 0;
}

bool x11_layer_depends_on_override_redirect(const X11WindowFacts& facts, const X11Atoms& atoms) {
  // A known type excludes the flag even on layer 0, because x11_window_layer tests it only when no
  // type was found.
  return !type_layer(facts, atoms) && !holds(facts.states, atoms.state_above) &&
         !holds(facts.states, atoms.state_below);
}

std::optional<double> x11_window_alpha(const X11WindowFacts& facts) {
  // Presence decides, not the value: a window opacity of 0 still wins over the frame's.
  std::optional<std::uint32_t> opacity = facts.opacity ? facts.opacity : facts.frame_opacity;
  if (!opacity) return std::nullopt;
  return *opacity / kOpaque;
}

WindowFacts describe_x11_window(std::uint32_t window, const X11WindowFacts& facts,
                                const X11Atoms& atoms) {
  WindowFacts described;
  described.id = window;
  described.x11_id = window;
  described.frame = x11_window_frame(facts);
  described.content = x11_window_content(facts);
  described.shown = facts.viewable && !holds(facts.states, atoms.state_hidden);
  described.opacity = x11_window_alpha(facts);
  described.layer = x11_window_layer(facts, atoms);
  return described;
}

}  // namespace desktop
