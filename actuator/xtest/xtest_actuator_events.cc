#include "xtest/xtest_actuator_events.h"

#include <optional>

#include "xtest/key_symbols.h"
#include "xtest/xtest_events.h"

namespace tapdeck {
namespace {

enum class XTestEventKind { key, mouse, scroll };

// What an EventRef points to: everything needed to post the event later.
struct XTestEvent {
  XTestEventKind kind;
  KeySym keysym = NoSymbol;
  bool key_down = false;
  std::uint64_t flags = 0;
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  int x = 0;
  int y = 0;
  int wheel_clicks = 0;
};

EventRef to_ref(XTestEvent* event) {
  return reinterpret_cast<EventRef>(event);
}
XTestEvent* from_ref(EventRef event) {
  return reinterpret_cast<XTestEvent*>(event);
}

bool post_key(XTestEvents& xtest, const XTestEvent& event) {
  if (event.key_down) return xtest.press_key(event.keysym, modifier_keysyms(event.flags));
  return xtest.release_key(event.keysym);
}

// A button event also carries its position, as it does on macOS: the
// pointer goes there first.
bool post_mouse(XTestEvents& xtest, const XTestEvent& event) {
  constexpr unsigned kLeftButton = 1;
  if (!xtest.move_pointer(event.x, event.y)) return false;
  if (event.mouse_type == MouseEventType::left_mouse_down) return xtest.press_button(kLeftButton);
  if (event.mouse_type == MouseEventType::left_mouse_up) return xtest.release_button(kLeftButton);
  return true;
}

}  // namespace

XTestActuatorEvents::XTestActuatorEvents() = default;
XTestActuatorEvents::~XTestActuatorEvents() = default;

// Null without a display, and once its server is lost.
XTestEvents* XTestActuatorEvents::connect() {
  if (!connect_tried_) {
    connect_tried_ = true;
    if (std::unique_ptr<X11Display> display = X11Display::open()) {
      xtest_ = std::make_unique<XTestEvents>(std::move(display));
    }
  }
  return xtest_ && !xtest_->lost() ? xtest_.get() : nullptr;
}

EventRef XTestActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  XTestEvents* xtest = connect();
  KeySym keysym = keysym_for_key_code(key_code);
  if (xtest == nullptr || !xtest->can_type(keysym)) return nullptr;
  return to_ref(
      new XTestEvent{.kind = XTestEventKind::key, .keysym = keysym, .key_down = key_down});
}

void XTestActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  if (event != nullptr) from_ref(event)->flags = flags;
}

EventRef XTestActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  std::optional<int> screen_x = x_coordinate(x);
  std::optional<int> screen_y = x_coordinate(y);
  if (connect() == nullptr || !screen_x || !screen_y) return nullptr;
  return to_ref(new XTestEvent{
      .kind = XTestEventKind::mouse, .mouse_type = type, .x = *screen_x, .y = *screen_y});
}

// X toolkits count clicks themselves, from the time and distance between
// presses, so the click number has nothing to travel in.
void XTestActuatorEvents::set_click_state(EventRef, std::int64_t) {}

EventRef XTestActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  if (connect() == nullptr) return nullptr;
  return to_ref(new XTestEvent{.kind = XTestEventKind::scroll,
                               .wheel_clicks = wheel_clicks_for_pixels(delta_pixels)});
}

bool XTestActuatorEvents::post_event(EventRef ref) {
  XTestEvents* xtest = connect();
  if (ref == nullptr || xtest == nullptr) return false;
  const XTestEvent& event = *from_ref(ref);
  switch (event.kind) {
    case XTestEventKind::key:
      return post_key(*xtest, event);
    case XTestEventKind::mouse:
      return post_mouse(*xtest, event);
    case XTestEventKind::scroll:
      return event.wheel_clicks == 0 || xtest->turn_wheel(event.wheel_clicks);
  }
  return false;
}

void XTestActuatorEvents::release_event(EventRef event) {
  delete from_ref(event);
}

// Command+V is the macOS paste; X applications paste with Control+V.
std::uint64_t XTestActuatorEvents::paste_flags() {
  return kEventFlagControl;
}

}  // namespace tapdeck
