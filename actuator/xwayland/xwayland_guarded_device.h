#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "input/input_device.h"
#include "xwayland/xwayland_scene.h"

namespace tapdeck {

// XTest on a Wayland desktop that tapdeck cannot drive natively: wraps the
// XTest device and passes a press or a move on only where an Xwayland
// window takes it (see xwayland_scene.h). A refused verb fails like an
// undelivered one, so the command exits 1 without a result line instead of
// reporting input that went nowhere, and what it held is let go. Releases
// (button and key ups) are never refused: nothing may stay held down. The
// scene is read once, at the first verb that needs it.
class XwaylandGuardedDevice : public InputDevice {
 public:
  using SceneReader = std::function<std::optional<XwaylandScene>()>;

  XwaylandGuardedDevice(std::unique_ptr<InputDevice> inner, SceneReader read_scene)
      : inner_(std::move(inner)), read_scene_(std::move(read_scene)) {}

  bool can_type(Keysym keysym) override { return inner_->can_type(keysym); }
  std::size_t prepare_keysyms(const std::vector<Keysym>& keysyms) override {
    return inner_->prepare_keysyms(keysyms);
  }
  bool can_point() override { return inner_->can_point(); }
  bool move_pointer(int x, int y) override;
  bool button_down(PointerButton button) override;
  bool button_up(PointerButton button) override { return inner_->button_up(button); }
  bool turn_wheel(int clicks) override;
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override;
  bool keys_up(const std::vector<Keysym>& keys) override { return inner_->keys_up(keys); }

 private:
  const XwaylandScene* scene();

  std::unique_ptr<InputDevice> inner_;
  SceneReader read_scene_;
  bool scene_read_ = false;
  std::optional<XwaylandScene> scene_;
  // The pointer was last sent to a point that takes events, and is still there.
  bool pointer_allowed_ = false;
};

}  // namespace tapdeck
