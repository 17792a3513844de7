#include "mutter/mutter_input.h"

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>

#include "mutter/seat_keyboard.h"

namespace tapdeck::mutter {
namespace {

constexpr std::uint32_t kKeysymF13 = 0xffca;
constexpr std::uint32_t kKeysymF20 = 0xffd1;
// KEY_RESERVED: no symbol in any keymap.
constexpr std::uint32_t kSilentKeycode = 0;
// The focused window takes the new keyboard a moment after it appears.
constexpr unsigned kNewKeyboardSettleUs = 50'000;
constexpr unsigned kWheelSettleUs = 50'000;

void sleep_for(unsigned microseconds) {
  usleep(microseconds);
}

}  // namespace

MutterKey mutter_key_for_keysym(std::uint32_t keysym) {
  if (keysym >= kKeysymF13 && keysym <= kKeysymF20) {
    return {.by_keysym = false, .value = KEY_F13 + (keysym - kKeysymF13)};
  }
  return {.by_keysym = true, .value = keysym};
}

MutterInput::MutterInput(std::unique_ptr<RemoteDesktopLink> link, Pause pause,
                         KeyboardProbe seat_has_keyboard)
    : link_(std::move(link)),
      pause_(pause ? std::move(pause) : Pause(sleep_for)),
      seat_has_keyboard_(seat_has_keyboard ? std::move(seat_has_keyboard)
                                           : KeyboardProbe(mutter::seat_has_keyboard)) {}

MutterInput::~MutterInput() {
  if (!open_) return;
  release_everything();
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

bool MutterInput::move_pointer(double x, double y) {
  if (!ready()) return false;
  const std::optional<std::size_t> index = monitor_for_point(monitors_, x, y);
  if (!index) return false;
  const StreamPoint point = stream_point(monitors_[*index], x, y);
  return link_->move_pointer(streams_[*index], point.x, point.y);
}

// A button counts as held from before its press is sent: a press that
// mutter took but answered late must still be released.
bool MutterInput::set_button(std::int32_t evdev_button, bool pressed) {
  if (!ready()) return false;
  if (pressed) {
    held_buttons_.push_back(evdev_button);
  } else {
    auto found = std::find(held_buttons_.rbegin(), held_buttons_.rend(), evdev_button);
    if (found != held_buttons_.rend()) held_buttons_.erase(std::next(found).base());
  }
  update_deferral();
  return link_->set_button(evdev_button, pressed);
}

bool MutterInput::introduce_keyboard() {
  if (keyboard_introduced_) return true;
  keyboard_introduced_ = true;
  if (seat_has_keyboard_()) return true;
  const bool pressed = link_->set_keycode(kSilentKeycode, true);
  const bool released = link_->set_keycode(kSilentKeycode, false);
  pause_(kNewKeyboardSettleUs);
  return pressed && released;
}

bool MutterInput::send_key(MutterKey key, bool pressed) {
  return key.by_keysym ? link_->set_keysym(key.value, pressed)
                       : link_->set_keycode(key.value, pressed);
}

// Stops at the first refused press; what was pressed stays recorded and is
// released with the next release or at the end.
bool MutterInput::press_key(MutterKey key, const std::vector<MutterKey>& modifiers) {
  if (!ready() || !introduce_keyboard()) return false;
  for (const MutterKey& modifier : modifiers) {
    held_keys_.push_back(modifier);
    update_deferral();
    if (!send_key(modifier, true)) return false;
  }
  held_keys_.push_back(key);
  update_deferral();
  return send_key(key, true);
}

// Every key is released even after a refused release.
bool MutterInput::release_key(MutterKey key) {
  if (!ready()) return false;
  auto found = std::find(held_keys_.rbegin(), held_keys_.rend(), key);
  if (found != held_keys_.rend()) held_keys_.erase(std::next(found).base());
  bool delivered = send_key(key, false);
  while (!held_keys_.empty()) {
    delivered = send_key(held_keys_.back(), false) && delivered;
    held_keys_.pop_back();
  }
  update_deferral();
  return delivered;
}

// tapdeck's positive delta scrolls up; mutter's positive steps scroll down.
bool MutterInput::turn_wheel(int clicks) {
  if (!ready()) return false;
  if (clicks == 0) return true;
  wheel_turned_ = true;
  return link_->turn_wheel(-clicks);
}

void MutterInput::release_everything() {
  while (!held_buttons_.empty()) set_button(held_buttons_.back(), false);
  if (!held_keys_.empty()) release_key(held_keys_.back());
}

void MutterInput::update_deferral() {
  deferral_.set_deferred(!held_keys_.empty() || !held_buttons_.empty());
}

}  // namespace tapdeck::mutter
