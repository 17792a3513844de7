/*
 * Refuses an event by returning nullptr from its creation, before inner_ hears of it. Keys and
 * pointer events ask the scene, while the wheel relies on a pointer event let through earlier.
 */
#include "xwayland/xwayland_guarded_events.h"

namespace tapdeck {

const XwaylandScene* XwaylandGuardedEvents::scene() {
  // A flag of its own is needed because an empty scene_ may also be the result of a read. Without
  // it, a missing X server would be asked for again at each event.
  if (!scene_read_) {
    scene_read_ = true;
    scene_ = read_scene_();
  }
  return scene_ ? &*scene_ : nullptr;
}

EventRef XwaylandGuardedEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  if (key_down) {
    const XwaylandScene* seen = scene();
    if (seen == nullptr || !keyboard_reachable(*seen)) return nullptr;
  }
  return inner_.create_keyboard_event(key_code, key_down);
}

EventRef XwaylandGuardedEvents::create_mouse_event(MouseEventType type, double x, double y) {
  if (type != MouseEventType::left_mouse_up) {
    const XwaylandScene* seen = scene();
    if (seen == nullptr || !point_reachable(*seen, x, y)) return nullptr;
    // Stays set when a later point is refused.
    pointer_allowed_ = true;
  }
  return inner_.create_mouse_event(type, x, y);
}

// The wheel turns where the pointer is: only after a move to a point that
// takes events.
EventRef XwaylandGuardedEvents::create_scroll_event(std::int32_t delta_pixels) {
  if (!pointer_allowed_) return nullptr;
  return inner_.create_scroll_event(delta_pixels);
}

}  // namespace tapdeck
