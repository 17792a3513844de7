#pragma once

#include <memory>

#include "platform.h"

namespace tapdeck {

class VirtualDevices;

// The input events of tapdeck on a wlroots compositor (sway and others):
// a virtual pointer and a virtual keyboard, created on the first event, so
// a command rejected on its command line never touches the compositor.
// The compositor delivers them to native and Xwayland windows alike.
class WlrootsActuatorEvents : public ActuatorEvents {
 public:
  WlrootsActuatorEvents();
  ~WlrootsActuatorEvents() override;
  WlrootsActuatorEvents(const WlrootsActuatorEvents&) = delete;
  WlrootsActuatorEvents& operator=(const WlrootsActuatorEvents&) = delete;

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  std::uint64_t paste_flags() override;

 private:
  VirtualDevices* connect();

  bool connect_tried_ = false;
  std::unique_ptr<VirtualDevices> devices_;
};

}  // namespace tapdeck
