#pragma once

#include <functional>
#include <memory>

#include "mutter/mutter_input.h"
#include "mutter/remote_desktop_link.h"
#include "platform.h"

namespace tapdeck {

// The input events of tapdeck on GNOME: posted through one remote desktop
// session of mutter (org.gnome.Mutter.RemoteDesktop, with a ScreenCast
// stream per monitor for absolute pointer motion), opened on the first
// event, so a command rejected on its command line never touches the
// compositor. mutter feeds them to every window like a real device's.
class MutterActuatorEvents : public ActuatorEvents {
 public:
  using LinkOpener = std::function<std::unique_ptr<mutter::RemoteDesktopLink>()>;

  // By default the link is the session bus; the pause and the probe are
  // MutterInput's.
  MutterActuatorEvents();
  explicit MutterActuatorEvents(LinkOpener open_link, mutter::MutterInput::Pause pause = nullptr,
                                mutter::MutterInput::KeyboardProbe seat_has_keyboard = nullptr);
  ~MutterActuatorEvents() override;
  MutterActuatorEvents(const MutterActuatorEvents&) = delete;
  MutterActuatorEvents& operator=(const MutterActuatorEvents&) = delete;

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  std::uint64_t paste_flags() override;

 private:
  mutter::MutterInput* input();

  LinkOpener open_link_;
  mutter::MutterInput::Pause pause_;
  mutter::MutterInput::KeyboardProbe seat_has_keyboard_;
  bool open_tried_ = false;
  std::unique_ptr<mutter::MutterInput> input_;
};

}  // namespace tapdeck
