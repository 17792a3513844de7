/*
 * Judges a point by walking the stacking from the top down: the first viewable window that
 * contains it settles the answer, even if the active window lies beneath.
 */
#include "xwayland/xwayland_scene.h"

#include <cmath>

namespace tapdeck {
namespace {

// The right and bottom edges are outside, so windows side by side share no pixel.
bool contains(const XTopLevel& window, double x, double y) {
  return x >= window.x && y >= window.y && x < window.x + window.width &&
         y < window.y + window.height;
}

}  // namespace

bool point_reachable(const XwaylandScene& scene, double x, double y) {
  if (!scene.has_active || !std::isfinite(x) || !std::isfinite(y)) return false;
  // Rounds to the nearest pixel: 99.6 becomes floor(100.1) = 100.
  const double px = std::floor(x + 0.5), py = std::floor(y + 0.5);
  for (auto it = scene.bottom_to_top.rbegin(); it != scene.bottom_to_top.rend(); ++it) {
    if (it->viewable && contains(*it, px, py)) return it->holds_active || it->override_redirect;
  }
  return false;
}

bool keyboard_reachable(const XwaylandScene& scene) {
  return scene.has_active;
}

}  // namespace tapdeck
