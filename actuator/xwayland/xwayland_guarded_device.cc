#include "xwayland/xwayland_guarded_device.h"

namespace tapdeck {

const XwaylandScene* XwaylandGuardedDevice::scene() {
  if (!scene_read_) {
    scene_read_ = true;
    scene_ = read_scene_();
  }
  return scene_ ? &*scene_ : nullptr;
}

// A refused move leaves the pointer where it was: at the last point that
// was let through, if any.
bool XwaylandGuardedDevice::move_pointer(int x, int y) {
  const XwaylandScene* seen = scene();
  if (seen == nullptr || !point_reachable(*seen, x, y)) return false;
  pointer_allowed_ = true;
  return inner_->move_pointer(x, y);
}

// The button and the wheel act where the pointer is: only after a move to
// a point that takes events.
bool XwaylandGuardedDevice::button_down(PointerButton button) {
  if (!pointer_allowed_) return false;
  return inner_->button_down(button);
}

bool XwaylandGuardedDevice::turn_wheel(int clicks) {
  if (!pointer_allowed_) return false;
  return inner_->turn_wheel(clicks);
}

bool XwaylandGuardedDevice::keys_down(const std::vector<Keysym>& modifiers, Keysym key) {
  const XwaylandScene* seen = scene();
  if (seen == nullptr || !keyboard_reachable(*seen)) return false;
  return inner_->keys_down(modifiers, key);
}

}  // namespace tapdeck
