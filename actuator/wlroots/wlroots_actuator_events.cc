#include "wlroots/wlroots_actuator_events.h"

#include <linux/input-event-codes.h>

#include <optional>
#include <vector>

#include "wlroots/virtual_devices.h"
#include "wlroots/xkb_us_keymap.h"
#include "xtest/key_symbols.h"
#include "xtest/xtest_events.h"

namespace tapdeck {
namespace {

enum class WlrootsEventKind { key, mouse, scroll };

// What an EventRef points to: everything needed to post the event later.
struct WlrootsEvent {
  WlrootsEventKind kind;
  std::uint32_t key = 0;  // evdev code
  bool key_down = false;
  std::uint64_t flags = 0;
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  int x = 0;
  int y = 0;
  int wheel_clicks = 0;
};

EventRef to_ref(WlrootsEvent* event) {
  return reinterpret_cast<EventRef>(event);
}
WlrootsEvent* from_ref(EventRef event) {
  return reinterpret_cast<WlrootsEvent*>(event);
}

// The modifier keys of the flags as evdev codes, in press order.
std::vector<std::uint32_t> modifier_codes(const XkbUsKeymap& keymap, std::uint64_t flags) {
  std::vector<std::uint32_t> codes;
  for (KeySym keysym : modifier_keysyms(flags)) {
    if (auto code = keymap.evdev_code_for(static_cast<std::uint32_t>(keysym))) {
      codes.push_back(*code);
    }
  }
  return codes;
}

void post_key(VirtualDevices& devices, const WlrootsEvent& event) {
  if (event.key_down) {
    devices.press_key(event.key, modifier_codes(devices.keymap(), event.flags));
  } else {
    devices.release_key(event.key);
  }
}

// A button event also carries its position: the pointer goes there first.
void post_mouse(VirtualDevices& devices, const WlrootsEvent& event) {
  devices.move_pointer(event.x, event.y);
  if (event.mouse_type == MouseEventType::left_mouse_down) devices.press_button(BTN_LEFT);
  if (event.mouse_type == MouseEventType::left_mouse_up) devices.release_button(BTN_LEFT);
}

}  // namespace

WlrootsActuatorEvents::WlrootsActuatorEvents() = default;
WlrootsActuatorEvents::~WlrootsActuatorEvents() = default;

VirtualDevices* WlrootsActuatorEvents::connect() {
  if (!connect_tried_) {
    connect_tried_ = true;
    devices_ = VirtualDevices::open();
  }
  return devices_.get();
}

EventRef WlrootsActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  VirtualDevices* devices = connect();
  const KeySym keysym = keysym_for_key_code(key_code);
  if (devices == nullptr || keysym == NoSymbol || !devices->ensure_keyboard()) return nullptr;
  std::optional<std::uint32_t> key =
      devices->keymap().evdev_code_for(static_cast<std::uint32_t>(keysym));
  if (!key) return nullptr;
  return to_ref(new WlrootsEvent{.kind = WlrootsEventKind::key, .key = *key, .key_down = key_down});
}

void WlrootsActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  if (event != nullptr) from_ref(event)->flags = flags;
}

// Coordinates go to the nearest pixel as on X11; NaN and infinities make no event.
EventRef WlrootsActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  std::optional<int> layout_x = x_coordinate(x);
  std::optional<int> layout_y = x_coordinate(y);
  VirtualDevices* devices = connect();
  if (devices == nullptr || !layout_x || !layout_y || !devices->ensure_pointer()) return nullptr;
  return to_ref(new WlrootsEvent{
      .kind = WlrootsEventKind::mouse, .mouse_type = type, .x = *layout_x, .y = *layout_y});
}

// Toolkits count clicks themselves, from the time and distance between presses.
void WlrootsActuatorEvents::set_click_state(EventRef, std::int64_t) {}

// The same wheel notches as on X11, so a delta scrolls alike on both.
EventRef WlrootsActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  VirtualDevices* devices = connect();
  if (devices == nullptr || !devices->ensure_pointer()) return nullptr;
  return to_ref(new WlrootsEvent{.kind = WlrootsEventKind::scroll,
                                 .wheel_clicks = wheel_clicks_for_pixels(delta_pixels)});
}

bool WlrootsActuatorEvents::post_event(EventRef ref) {
  VirtualDevices* devices = connect();
  if (ref == nullptr || devices == nullptr) return false;
  const WlrootsEvent& event = *from_ref(ref);
  switch (event.kind) {
    case WlrootsEventKind::key:
      post_key(*devices, event);
      break;
    case WlrootsEventKind::mouse:
      post_mouse(*devices, event);
      break;
    case WlrootsEventKind::scroll:
      if (event.wheel_clicks != 0) devices->turn_wheel(event.wheel_clicks);
      break;
  }
  return devices->connected();
}

void WlrootsActuatorEvents::release_event(EventRef event) {
  delete from_ref(event);
}

// Linux applications paste with Control+V.
std::uint64_t WlrootsActuatorEvents::paste_flags() {
  return kEventFlagControl;
}

}  // namespace tapdeck
