#pragma once

#include <functional>
#include <memory>

#include "input/held_input.h"
#include "input/input_device.h"
#include "platform.h"

namespace tapdeck {

// tapdeck's input events on a Linux desktop, over the one input device of
// the session (XTest, wlroots virtual devices, KWin fake input, a mutter
// remote desktop session). The device is opened at the first event that is
// created, so a command rejected on its command line never touches the
// desktop; without a device every creation fails. An event that cannot be
// delivered lets go of everything held, as does the end of this object,
// before the device goes away.
class DeviceActuatorEvents : public ActuatorEvents {
 public:
  // Null when the desktop offers no device (nothing to connect to, refused).
  using DeviceOpener = std::function<std::unique_ptr<InputDevice>()>;

  explicit DeviceActuatorEvents(DeviceOpener open_device);
  ~DeviceActuatorEvents() override;
  DeviceActuatorEvents(const DeviceActuatorEvents&) = delete;
  DeviceActuatorEvents& operator=(const DeviceActuatorEvents&) = delete;

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  // A character becomes its keysym (keysym_for_utf16); a text that is not
  // one character, or has no keysym, makes the event fail when posted.
  void set_unicode_string(EventRef event, std::u16string_view text) override;
  // The device readies the keysyms of the characters up to the first that
  // has none. Without a device there is nothing to ready: the events'
  // creation fails instead.
  std::size_t prepare_unicode_strings(const std::vector<std::u16string>& characters) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  bool confirm_delivery() override;
  std::uint64_t paste_flags() override;

 private:
  struct DeviceEvent;

  static EventRef to_ref(DeviceEvent* event) { return reinterpret_cast<EventRef>(event); }
  InputDevice* device();
  bool post(InputDevice& device, const DeviceEvent& event);
  bool post_mouse(InputDevice& device, const DeviceEvent& event);

  DeviceOpener open_device_;
  bool open_tried_ = false;
  std::unique_ptr<InputDevice> device_;
  HeldInput held_;
};

}  // namespace tapdeck
