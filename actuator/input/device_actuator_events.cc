#include "input/device_actuator_events.h"

#include <optional>

#include "input/key_symbols.h"
#include "input/pointer_units.h"

namespace tapdeck {

// What an EventRef points to: everything needed to post the event later.
struct DeviceActuatorEvents::DeviceEvent {
  enum class Kind { key, mouse, scroll };
  Kind kind;
  Keysym keysym = kNoKeysym;
  bool key_down = false;
  std::uint64_t flags = 0;
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  int x = 0;
  int y = 0;
  int wheel_clicks = 0;
};

DeviceActuatorEvents::DeviceActuatorEvents(DeviceOpener open_device)
    : open_device_(std::move(open_device)) {}

DeviceActuatorEvents::~DeviceActuatorEvents() {
  if (device_) held_.release_all(*device_);
}

InputDevice* DeviceActuatorEvents::device() {
  if (!open_tried_) {
    open_tried_ = true;
    device_ = open_device_();
  }
  return device_.get();
}

EventRef DeviceActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  const Keysym keysym = keysym_for_key_code(key_code);
  if (keysym == kNoKeysym) return nullptr;
  InputDevice* input = device();
  if (input == nullptr || !input->can_type(keysym)) return nullptr;
  return to_ref(
      new DeviceEvent{.kind = DeviceEvent::Kind::key, .keysym = keysym, .key_down = key_down});
}

void DeviceActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  if (event != nullptr) reinterpret_cast<DeviceEvent*>(event)->flags = flags;
}

// Coordinates go to the nearest pixel; NaN and infinities make no event.
void DeviceActuatorEvents::set_unicode_string(EventRef event, std::u16string_view text) {
  if (event != nullptr) reinterpret_cast<DeviceEvent*>(event)->keysym = keysym_for_utf16(text);
}

std::size_t DeviceActuatorEvents::prepare_unicode_strings(
    const std::vector<std::u16string>& characters) {
  std::vector<Keysym> keysyms;
  for (const std::u16string& character : characters) {
    const Keysym keysym = keysym_for_utf16(character);
    if (keysym == kNoKeysym) break;
    keysyms.push_back(keysym);
  }
  // Without a device the first event's creation fails, as for every command.
  InputDevice* input = device();
  if (input == nullptr) return characters.size();
  return input->prepare_keysyms(keysyms);
}

EventRef DeviceActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  const std::optional<int> pixel_x = pixel_coordinate(x);
  const std::optional<int> pixel_y = pixel_coordinate(y);
  if (!pixel_x || !pixel_y) return nullptr;
  InputDevice* input = device();
  if (input == nullptr || !input->can_point()) return nullptr;
  return to_ref(new DeviceEvent{
      .kind = DeviceEvent::Kind::mouse, .mouse_type = type, .x = *pixel_x, .y = *pixel_y});
}

// Linux toolkits count clicks themselves, from the time and distance
// between presses, so the click number has nothing to travel in.
void DeviceActuatorEvents::set_click_state(EventRef, std::int64_t) {}

EventRef DeviceActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  InputDevice* input = device();
  if (input == nullptr || !input->can_point()) return nullptr;
  return to_ref(new DeviceEvent{.kind = DeviceEvent::Kind::scroll,
                                .wheel_clicks = wheel_clicks_for_pixels(delta_pixels)});
}

// What went down before a failure must not stay down: the action stops
// there, and nothing would release it until the process ends.
bool DeviceActuatorEvents::post_event(EventRef ref) {
  InputDevice* input = device();
  if (ref == nullptr || input == nullptr) return false;
  if (post(*input, *reinterpret_cast<const DeviceEvent*>(ref))) return true;
  held_.release_all(*input);
  return false;
}

bool DeviceActuatorEvents::post(InputDevice& input, const DeviceEvent& event) {
  switch (event.kind) {
    case DeviceEvent::Kind::key:
      if (event.keysym == kNoKeysym) return false;
      // A key-up releases every key held, whatever its own flags say.
      if (!event.key_down) return held_.release_keys(input, event.keysym);
      return held_.press_keys(input, modifier_keysyms(event.flags), event.keysym);
    case DeviceEvent::Kind::mouse:
      return post_mouse(input, event);
    case DeviceEvent::Kind::scroll:
      return event.wheel_clicks == 0 || input.turn_wheel(event.wheel_clicks);
  }
  return false;
}

// A button event also carries its position, as it does on macOS: the
// pointer goes there first.
bool DeviceActuatorEvents::post_mouse(InputDevice& input, const DeviceEvent& event) {
  if (!input.move_pointer(event.x, event.y)) return false;
  switch (event.mouse_type) {
    case MouseEventType::left_mouse_down:
      return held_.press_button(input, PointerButton::left);
    case MouseEventType::left_mouse_up:
      return held_.release_button(input, PointerButton::left);
    case MouseEventType::right_mouse_down:
      return held_.press_button(input, PointerButton::right);
    case MouseEventType::right_mouse_up:
      return held_.release_button(input, PointerButton::right);
    case MouseEventType::mouse_moved:
    case MouseEventType::left_mouse_dragged:
      return true;
  }
  return true;
}

// Nothing posted, nothing to confirm.
bool DeviceActuatorEvents::confirm_delivery() {
  if (!device_ || device_->confirm()) return true;
  held_.release_all(*device_);
  return false;
}

void DeviceActuatorEvents::release_event(EventRef event) {
  delete reinterpret_cast<DeviceEvent*>(event);
}

// Command+V is the macOS paste; Linux applications paste with Control+V.
std::uint64_t DeviceActuatorEvents::paste_flags() {
  return kEventFlagControl;
}

}  // namespace tapdeck
