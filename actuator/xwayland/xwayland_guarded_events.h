#pragma once

#include <functional>
#include <optional>

#include "platform.h"
#include "xwayland/xwayland_scene.h"

namespace tapdeck {

// XTest on a Wayland desktop that tapdeck cannot drive natively: wraps the
// events over the XTest device and passes an event on only where an
// Xwayland window takes it (see xwayland_scene.h), and otherwise fails its
// creation, so the command exits 1 without a result line instead of
// reporting input that went nowhere. Releases (button and key ups) are
// never refused: nothing may stay held down. The scene is read once, at the
// first event that needs it.
class XwaylandGuardedEvents : public ActuatorEvents {
 public:
  using SceneReader = std::function<std::optional<XwaylandScene>()>;

  XwaylandGuardedEvents(ActuatorEvents& inner, SceneReader read_scene)
      : inner_(inner), read_scene_(std::move(read_scene)) {}

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override {
    inner_.set_event_flags(event, flags);
  }
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override {
    inner_.set_click_state(event, click_state);
  }
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override { return inner_.post_event(event); }
  void release_event(EventRef event) override { inner_.release_event(event); }
  std::uint64_t paste_flags() override { return inner_.paste_flags(); }

 private:
  const XwaylandScene* scene();

  ActuatorEvents& inner_;
  SceneReader read_scene_;
  bool scene_read_ = false;
  std::optional<XwaylandScene> scene_;
  bool pointer_allowed_ = false;  // a move or press at a reachable point was let through
};

}  // namespace tapdeck
