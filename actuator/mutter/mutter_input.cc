#include "mutter/mutter_input.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>

#include "mutter/dbus_remote_desktop.h"
#include "mutter/seat_devices.h"

namespace tapdeck::mutter {
namespace {

constexpr std::uint32_t kKeysymF13 = 0xffca;
constexpr std::uint32_t kKeysymF20 = 0xffd1;
// KEY_RESERVED: no symbol in any keymap.
constexpr std::uint32_t kSilentKeycode = 0;
// The windows take a new keyboard a moment after it appears. A new pointer
// takes longer: a GTK window loads its cursors first (the first pointer of a
// headless GNOME session reached GTK 3 after more than 50 ms, on a busy
// machine after more than 100).
constexpr unsigned kNewKeyboardSettleUs = 50'000;
constexpr unsigned kNewPointerSettleUs = 300'000;
constexpr unsigned kWheelSettleUs = 50'000;

void sleep_for(unsigned microseconds) {
  usleep(microseconds);
}

std::int32_t evdev_button(PointerButton button) {
  return button == PointerButton::right ? BTN_RIGHT : BTN_LEFT;
}

}  // namespace

MutterKey mutter_key_for_keysym(std::uint32_t keysym) {
  if (keysym >= kKeysymF13 && keysym <= kKeysymF20) {
    return {.by_keysym = false, .value = KEY_F13 + (keysym - kKeysymF13)};
  }
  return {.by_keysym = true, .value = keysym};
}

MutterInput::MutterInput(std::unique_ptr<RemoteDesktopLink> link, Pause pause,
                         SeatProbe seat_devices, KeymapReader read_keymap)
    : link_(std::move(link)),
      pause_(pause ? std::move(pause) : Pause(sleep_for)),
      seat_probe_(seat_devices ? std::move(seat_devices) : SeatProbe(mutter::seat_devices)),
      read_keymap_(read_keymap ? std::move(read_keymap) : KeymapReader(read_seat_keymap)) {}

MutterInput::~MutterInput() {
  if (!open_) return;
  if (wheel_turned_) pause_(kWheelSettleUs);
  link_->stop_session();
}

bool MutterInput::ready() {
  if (!open_tried_) {
    open_tried_ = true;
    open_ = open();
  }
  return open_;
}

// One stream per monitor, so that a point on any of them can be reached.
bool MutterInput::open() {
  std::optional<std::vector<LogicalMonitor>> monitors = link_->read_monitors();
  if (!monitors || monitors->empty()) return false;
  std::vector<std::string> connectors;
  for (const LogicalMonitor& monitor : *monitors) connectors.push_back(monitor.connector);
  std::optional<std::vector<std::string>> streams = link_->start_session(connectors);
  if (!streams || streams->size() != connectors.size()) {
    if (streams) link_->stop_session();
    return false;
  }
  monitors_ = std::move(*monitors);
  streams_ = std::move(*streams);
  return true;
}

bool MutterInput::move_pointer(int x, int y) {
  if (!ready()) return false;
  const std::optional<std::size_t> index = monitor_for_point(monitors_, x, y);
  if (!index) return false;
  const StreamPoint point = stream_point(monitors_[*index], x, y);
  // Asked before the first motion, which gives the seat a pointer.
  const bool new_pointer = !pointer_introduced_ && !seat().pointer;
  pointer_introduced_ = true;
  return link_->move_pointer(streams_[*index], point.x, point.y) &&
         (!new_pointer || introduce_pointer(streams_[*index], point));
}

const SeatDevices& MutterInput::seat() {
  if (!seat_) seat_ = seat_probe_();
  return *seat_;
}

// After the pause the pointer steps aside and back: the windows that took
// it meanwhile learn where it is.
bool MutterInput::introduce_pointer(const std::string& stream, StreamPoint point) {
  const bool taken = link_->confirm();
  pause_(kNewPointerSettleUs);
  const double aside = point.x >= 1 ? point.x - 1 : point.x + 1;
  return link_->move_pointer(stream, aside, point.y) &&
         link_->move_pointer(stream, point.x, point.y) && taken;
}

// The second press of a double click follows the first without a round
// trip: one that waited for mutter's answers would, on a busy mutter, put
// more than the double-click time between the presses. The question before
// the first press stands for both.
bool MutterInput::button_down(PointerButton button) {
  if (!ready() || (!button_pressed_ && !link_->answering())) return false;
  button_pressed_ = true;
  return link_->set_button(evdev_button(button), true);
}

bool MutterInput::button_up(PointerButton button) {
  return ready() && link_->set_button(evdev_button(button), false);
}

bool MutterInput::introduce_keyboard() {
  if (keyboard_introduced_) return true;
  keyboard_introduced_ = true;
  if (seat().keyboard) return true;
  const bool pressed = link_->set_keycode(kSilentKeycode, true);
  const bool released = link_->set_keycode(kSilentKeycode, false);
  const bool taken = pressed && released && link_->confirm();
  pause_(kNewKeyboardSettleUs);
  return taken;
}

// The seat shows the session's keyboard, and its keymap, once the keyboard
// has been introduced.
const SeatKeymap* MutterInput::keymap() {
  if (!keymap_read_) {
    keymap_read_ = true;
    const std::string text = read_keymap_();
    if (!text.empty()) keymap_ = SeatKeymap::from_text(text);
    if (!keymap_) keymap_ = SeatKeymap::us_default();
  }
  return keymap_.get();
}

bool MutterInput::can_type(Keysym keysym) {
  if (!ready() || !introduce_keyboard()) return false;
  if (!mutter_key_for_keysym(keysym).by_keysym) return true;
  const SeatKeymap* seat_keymap = keymap();
  return seat_keymap != nullptr && seat_keymap->types(keysym);
}

bool MutterInput::send_key(Keysym keysym, bool pressed) {
  const MutterKey key = mutter_key_for_keysym(keysym);
  return key.by_keysym ? link_->set_keysym(key.value, pressed)
                       : link_->set_keycode(key.value, pressed);
}

bool MutterInput::keys_down(const std::vector<Keysym>& modifiers, Keysym key) {
  if (!ready() || !introduce_keyboard()) return false;
  for (Keysym modifier : modifiers) {
    if (!link_->answering() || !send_key(modifier, true)) return false;
  }
  return link_->answering() && send_key(key, true);
}

bool MutterInput::keys_up(const std::vector<Keysym>& keys) {
  if (!ready()) return false;
  bool sent = true;
  for (Keysym key : keys) sent = send_key(key, false) && sent;
  return link_->confirm() && sent;
}

// tapdeck's positive delta scrolls up; mutter's positive steps scroll down.
bool MutterInput::turn_wheel(int clicks) {
  if (!ready()) return false;
  if (clicks == 0) return true;
  wheel_turned_ = true;
  return link_->answering() && link_->turn_wheel(-clicks) && link_->confirm();
}

bool MutterInput::confirm() {
  return !open_ || link_->confirm();
}

std::unique_ptr<MutterInput> open_mutter_input(std::unique_ptr<RemoteDesktopLink> link,
                                               MutterInput::Pause pause,
                                               MutterInput::SeatProbe seat_devices,
                                               MutterInput::KeymapReader read_keymap) {
  if (!link) return nullptr;
  auto input = std::make_unique<MutterInput>(std::move(link), std::move(pause),
                                             std::move(seat_devices), std::move(read_keymap));
  if (!input->ready()) return nullptr;
  return input;
}

std::unique_ptr<InputDevice> open_session_mutter_input() {
  return open_mutter_input(DbusRemoteDesktop::connect());
}

}  // namespace tapdeck::mutter
