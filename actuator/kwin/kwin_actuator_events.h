#pragma once

#include <memory>

#include "platform.h"

namespace tapdeck {

class FakeInputDevice;

// The input events of tapdeck on KDE Plasma (KWin): fake input, opened on
// the first event, so a command rejected on its command line never touches
// the compositor. When KWin refuses the interface (no .desktop file names
// this program), every event fails and one line on standard error says why:
// the command ends with an error, never with a result line.
class KwinActuatorEvents : public ActuatorEvents {
 public:
  KwinActuatorEvents();
  ~KwinActuatorEvents() override;
  KwinActuatorEvents(const KwinActuatorEvents&) = delete;
  KwinActuatorEvents& operator=(const KwinActuatorEvents&) = delete;

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  std::uint64_t paste_flags() override;

 private:
  FakeInputDevice* connect();

  bool connect_tried_ = false;
  std::unique_ptr<FakeInputDevice> device_;
};

}  // namespace tapdeck
