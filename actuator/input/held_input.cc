/*
 * Keeps the list of held keys and buttons in step with what is sent to the device. Presses are
 * entered before they are sent, and releases are taken out before they are sent, whatever the
 * device answers. The signal deferral is updated from the list, after the send when releasing.
 */
#include "input/held_input.h"

#include <algorithm>

namespace tapdeck {

// An input already held keeps its first place and is not entered twice, so it is released once.
void HeldInput::hold(const Held& input) {
  if (std::find(held_.begin(), held_.end(), input) == held_.end()) held_.push_back(input);
  update_deferral();
}

void HeldInput::drop(const Held& input) {
  std::erase(held_, input);
}

bool HeldInput::press_keys(InputDevice& device, const std::vector<Keysym>& modifiers, Keysym key) {
  for (Keysym modifier : modifiers) hold({.keysym = modifier});
  hold({.keysym = key});
  return device.keys_down(modifiers, key);
}

// The signals wait until the releases have been sent.
bool HeldInput::release_keys(InputDevice& device, Keysym key) {
  // Dropped first so that it is not listed twice: with Control_L and v held, releasing v sends v,
  // Control_L. A key that was not held is still sent.
  drop({.keysym = key});
  std::vector<Keysym> keys = {key};
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    if (held->is_key) keys.push_back(held->keysym);
  }
  std::erase_if(held_, [](const Held& input) { return input.is_key; });
  const bool delivered = device.keys_up(keys);
  update_deferral();
  return delivered;
}

bool HeldInput::press_button(InputDevice& device, PointerButton button) {
  hold({.is_key = false, .button = button});
  return device.button_down(button);
}

bool HeldInput::release_button(InputDevice& device, PointerButton button) {
  drop({.is_key = false, .button = button});
  const bool delivered = device.button_up(button);
  update_deferral();
  return delivered;
}

// The keys held together since the last button, newest first: one release
// of them all.
std::vector<Keysym> HeldInput::take_keys_from_top() {
  std::vector<Keysym> keys;
  while (!held_.empty() && held_.back().is_key) {
    keys.push_back(held_.back().keysym);
    held_.pop_back();
  }
  return keys;
}

void HeldInput::release_all(InputDevice& device) {
  while (!held_.empty()) {
    if (held_.back().is_key) {
      device.keys_up(take_keys_from_top());
    } else {
      const PointerButton button = held_.back().button;
      // Removed whatever button_up answers, so the loop ends even on a dead device.
      held_.pop_back();
      device.button_up(button);
    }
  }
  update_deferral();
}

void HeldInput::update_deferral() {
  deferral_.set_deferred(!held_.empty());
}

}  // namespace tapdeck
