#include "kwin/kwin_actuator_events.h"

#include <linux/input-event-codes.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "kwin/fake_input_device.h"
#include "kwin/kwin_keymap.h"
#include "xtest/key_symbols.h"
#include "xtest/xtest_events.h"

namespace tapdeck {
namespace {

enum class KwinEventKind { key, mouse, scroll };

// What an EventRef points to: everything needed to post the event later.
struct KwinEvent {
  KwinEventKind kind;
  std::uint32_t key = 0;  // evdev code
  bool key_down = false;
  std::uint64_t flags = 0;
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  int x = 0;
  int y = 0;
  int wheel_clicks = 0;
};

EventRef to_ref(KwinEvent* event) {
  return reinterpret_cast<EventRef>(event);
}
KwinEvent* from_ref(EventRef event) {
  return reinterpret_cast<KwinEvent*>(event);
}

// The modifier keys of the flags as evdev codes, in press order.
std::vector<std::uint32_t> modifier_codes(const KwinKeymap& keymap, std::uint64_t flags) {
  std::vector<std::uint32_t> codes;
  for (KeySym keysym : modifier_keysyms(flags)) {
    if (auto code = keymap.evdev_code_for(static_cast<std::uint32_t>(keysym))) {
      codes.push_back(*code);
    }
  }
  return codes;
}

// A button event also carries its position: the pointer goes there first.
void post_mouse(FakeInputDevice& device, const KwinEvent& event) {
  device.move_pointer(event.x, event.y);
  if (event.mouse_type == MouseEventType::left_mouse_down) device.press_button(BTN_LEFT);
  if (event.mouse_type == MouseEventType::left_mouse_up) device.release_button(BTN_LEFT);
}

void post_key(FakeInputDevice& device, const KwinEvent& event) {
  if (event.key_down) {
    // A key event exists only once the keymap has been read.
    device.press_key(event.key, modifier_codes(*device.keymap(), event.flags));
  } else {
    device.release_key(event.key);
  }
}

}  // namespace

KwinActuatorEvents::KwinActuatorEvents() = default;
KwinActuatorEvents::~KwinActuatorEvents() = default;

FakeInputDevice* KwinActuatorEvents::connect() {
  if (connect_tried_) return device_.get();
  connect_tried_ = true;
  FakeInputOpen outcome = FakeInputOpen::no_compositor;
  device_ = FakeInputDevice::open(&outcome);
  if (outcome == FakeInputOpen::refused) {
    // The one case the user can fix, and not from the command line.
    std::fputs(
        "tapdeck: KWin does not offer fake input to this program: it needs the "
        "tapdeck.desktop file that the package installs (Exec= this program's path)\n",
        stderr);
  }
  return device_.get();
}

EventRef KwinActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  const KeySym keysym = keysym_for_key_code(key_code);
  FakeInputDevice* device = connect();
  const KwinKeymap* keymap = device != nullptr ? device->keymap() : nullptr;
  if (keymap == nullptr || keysym == NoSymbol) return nullptr;
  std::optional<std::uint32_t> key = keymap->evdev_code_for(static_cast<std::uint32_t>(keysym));
  if (!key) return nullptr;
  return to_ref(new KwinEvent{.kind = KwinEventKind::key, .key = *key, .key_down = key_down});
}

void KwinActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  if (event != nullptr) from_ref(event)->flags = flags;
}

// Coordinates go to the nearest pixel as on X11; NaN and infinities make no event.
EventRef KwinActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  std::optional<int> global_x = x_coordinate(x);
  std::optional<int> global_y = x_coordinate(y);
  if (!global_x || !global_y || connect() == nullptr) return nullptr;
  return to_ref(new KwinEvent{
      .kind = KwinEventKind::mouse, .mouse_type = type, .x = *global_x, .y = *global_y});
}

// Toolkits count clicks themselves, from the time and distance between presses.
void KwinActuatorEvents::set_click_state(EventRef, std::int64_t) {}

// The same wheel notches as on X11, so a delta scrolls alike on both.
EventRef KwinActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  if (connect() == nullptr) return nullptr;
  return to_ref(new KwinEvent{.kind = KwinEventKind::scroll,
                              .wheel_clicks = wheel_clicks_for_pixels(delta_pixels)});
}

bool KwinActuatorEvents::post_event(EventRef ref) {
  FakeInputDevice* device = connect();
  if (ref == nullptr || device == nullptr) return false;
  const KwinEvent& event = *from_ref(ref);
  switch (event.kind) {
    case KwinEventKind::key:
      post_key(*device, event);
      break;
    case KwinEventKind::mouse:
      post_mouse(*device, event);
      break;
    case KwinEventKind::scroll:
      if (event.wheel_clicks != 0) device->turn_wheel(event.wheel_clicks);
      break;
  }
  return device->connected();
}

void KwinActuatorEvents::release_event(EventRef event) {
  delete from_ref(event);
}

// Linux applications paste with Control+V.
std::uint64_t KwinActuatorEvents::paste_flags() {
  return kEventFlagControl;
}

}  // namespace tapdeck
