#pragma once

#include <memory>

#include "platform.h"

namespace tapdeck {

class XTestEvents;

// The input events of tapdeck on X11. The display is opened on the first
// event that is created, so a command rejected on its command line never
// touches the X server; without a display every creation fails.
class XTestActuatorEvents : public ActuatorEvents {
 public:
  XTestActuatorEvents();
  ~XTestActuatorEvents() override;
  XTestActuatorEvents(const XTestActuatorEvents&) = delete;
  XTestActuatorEvents& operator=(const XTestActuatorEvents&) = delete;

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  std::uint64_t paste_flags() override;

 private:
  XTestEvents* connect();

  bool connect_tried_ = false;
  std::unique_ptr<XTestEvents> xtest_;
};

}  // namespace tapdeck
