/*
 * Turns key, mouse and scroll requests into heap-allocated records and later plays them through
 * one MutterInput session. The create functions check a request and hand its record out as an
 * opaque EventRef; post_event reads the record and dispatches on its kind. Posting doesn't free
 * it, so an event that was created has to end in release_event. Creating and posting both reach
 * the session through input(), which tries to open the link once and remembers the outcome.
 */
#include "mutter/mutter_actuator_events.h"

#include <linux/input-event-codes.h>

#include <cmath>
#include <vector>

#include "mutter/dbus_remote_desktop.h"
#include "mutter/mutter_input.h"
#include "xtest/key_symbols.h"
#include "xtest/xtest_events.h"

namespace tapdeck {
namespace {

using mutter::MutterInput;
using mutter::MutterKey;

enum class MutterEventKind { key, mouse, scroll };

// What an EventRef points to: everything needed to post the event later.
struct MutterEvent {
  // Decides which of the fields below count; the others keep their defaults and are not read when
  // the event is posted.
  MutterEventKind kind;
  MutterKey key{};
  bool key_down = false;
  std::uint64_t flags = 0;
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  double x = 0;
  double y = 0;
  int wheel_clicks = 0;
};

EventRef to_ref(MutterEvent* event) {
  return reinterpret_cast<EventRef>(event);
}
// Valid only for a ref that came from to_ref and has not been released, since the cast checks
// nothing.
MutterEvent* from_ref(EventRef event) {
  return reinterpret_cast<MutterEvent*>(event);
}

std::vector<MutterKey> modifier_keys(std::uint64_t flags) {
  std::vector<MutterKey> keys;
  for (KeySym keysym : modifier_keysyms(flags)) {
    keys.push_back(mutter::mutter_key_for_keysym(static_cast<std::uint32_t>(keysym)));
  }
  return keys;
}

// The flags matter only on the way down: a release passes the key alone, so flags set on a key-up
// event change nothing.
bool post_key(MutterInput& input, const MutterEvent& event) {
  if (event.key_down) return input.press_key(event.key, modifier_keys(event.flags));
  return input.release_key(event.key);
}

// A button event also carries its position: the pointer goes there first.
bool post_mouse(MutterInput& input, const MutterEvent& event) {
  // When the motion fails, no button call follows, so a click can't land where the pointer
  // happened to be before.
  if (!input.move_pointer(event.x, event.y)) return false;
  if (event.mouse_type == MouseEventType::left_mouse_down) return input.set_button(BTN_LEFT, true);
  if (event.mouse_type == MouseEventType::left_mouse_up) return input.set_button(BTN_LEFT, false);
  return true;
}

// The default constructor only stores this function; the connection is attempted when input()
// first calls it.
std::unique_ptr<mutter::RemoteDesktopLink> open_session_bus() {
  return mutter::DbusRemoteDesktop::connect();
}

}  // namespace

MutterActuatorEvents::MutterActuatorEvents() : MutterActuatorEvents(open_session_bus) {}
MutterActuatorEvents::MutterActuatorEvents(LinkOpener open_link, MutterInput::Pause pause,
                                           MutterInput::KeyboardProbe seat_has_keyboard)
    : open_link_(std::move(open_link)),
      pause_(std::move(pause)),
      seat_has_keyboard_(std::move(seat_has_keyboard)) {}
MutterActuatorEvents::~MutterActuatorEvents() = default;

// The session if it is usable, else nullptr, which callers take as a failed event.
MutterInput* MutterActuatorEvents::input() {
  if (!open_tried_) {
    // Set before the attempt, so an opener that returned no link is not called again and later
    // events fail at once.
    open_tried_ = true;
    if (auto link = open_link_()) {
      input_ = std::make_unique<MutterInput>(std::move(link), pause_, seat_has_keyboard_);
    }
  }
  return input_ && input_->ready() ? input_.get() : nullptr;
}

EventRef MutterActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  const KeySym keysym = keysym_for_key_code(key_code);
  // The key is checked first: an unknown key code is turned away without opening the session.
  if (keysym == NoSymbol || input() == nullptr) return nullptr;
  return to_ref(
      new MutterEvent{.kind = MutterEventKind::key,
                      .key = mutter::mutter_key_for_keysym(static_cast<std::uint32_t>(keysym)),
                      .key_down = key_down});
}

void MutterActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  // A null ref is ignored, so the result of a failed create call can be passed here unchecked.
  if (event != nullptr) from_ref(event)->flags = flags;
}

// Coordinates go to the nearest pixel as on X11; NaN and infinities make no event.
EventRef MutterActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  std::optional<int> pixel_x = x_coordinate(x);
  std::optional<int> pixel_y = x_coordinate(y);
  // Both coordinates are tested before input() runs, so an unusable point doesn't open the session
  // either.
  if (!pixel_x || !pixel_y || input() == nullptr) return nullptr;
  return to_ref(new MutterEvent{.kind = MutterEventKind::mouse,
                                .mouse_type = type,
                                .x = static_cast<double>(*pixel_x),
                                .y = static_cast<double>(*pixel_y)});
}

// Toolkits count clicks themselves, from the time and distance between presses.
void MutterActuatorEvents::set_click_state(EventRef, std::int64_t) {}

// The same wheel notches as on X11 and wlroots, so a delta scrolls alike on all.
EventRef MutterActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  if (input() == nullptr) return nullptr;
  // The delta becomes wheel clicks here, once; post_event passes the stored count on as it is.
  return to_ref(new MutterEvent{.kind = MutterEventKind::scroll,
                                .wheel_clicks = wheel_clicks_for_pixels(delta_pixels)});
}

bool MutterActuatorEvents::post_event(EventRef ref) {
  MutterInput* session = input();
  if (ref == nullptr || session == nullptr) return false;
  // Only read, never changed or freed: the caller still owns the event after posting, whether or
  // not that succeeded.
  const MutterEvent& event = *from_ref(ref);
  switch (event.kind) {
    case MutterEventKind::key:
      return post_key(*session, event);
    case MutterEventKind::mouse:
      return post_mouse(*session, event);
    case MutterEventKind::scroll:
      return session->turn_wheel(event.wheel_clicks);
  }
  return false;
}

// Deleting null does nothing, so a failed create needs no special case; any other ref is dangling
// afterwards and must not be posted or released again.
void MutterActuatorEvents::release_event(EventRef event) {
  delete from_ref(event);
}

// Linux applications paste with Control+V.
std::uint64_t MutterActuatorEvents::paste_flags() {
  return kEventFlagControl;
}

}  // namespace tapdeck
