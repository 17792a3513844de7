/*
 * Stands in for the input system by keeping events in memory. An event is created under a token,
 * adjusted through it, copied into the posted log with the virtual time, and released by the
 * caller. Creation, posting, confirmation and typing can each be made to fail, and the counters
 * include the failed attempts.
 */
#include "sim/sim_actuator_events.h"

namespace tapdeck {

EventRef SimActuatorEvents::create_keyboard_event(std::uint16_t key_code, bool key_down) {
  SimEvent event;
  event.kind = SimEventKind::key;
  event.key_code = key_code;
  event.key_down = key_down;
  return create(event);
}

void SimActuatorEvents::set_event_flags(EventRef event, std::uint64_t flags) {
  if (SimEvent* held = lookup(event)) held->flags = flags;
}

void SimActuatorEvents::set_unicode_string(EventRef event, std::u16string_view text) {
  if (SimEvent* held = lookup(event)) held->unicode = std::u16string(text);
}

// A character is one code point, one or two UTF-16 units.
std::size_t SimActuatorEvents::prepare_unicode_strings(
    const std::vector<std::u16string>& characters) {
  prepared.push_back(characters);
  for (std::size_t i = 0; i != characters.size(); ++i) {
    const std::u16string& units = characters[i];
    char32_t code_point = units.empty() ? 0 : units[0];
    // Two units are taken as a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (units.size() == 2)
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (units[1] - 0xDC00);
    // The result is the index of the first character that cannot be typed; the full count means
    // all can.
    if (untypable.count(code_point) != 0) return i;
  }
  return characters.size();
}

EventRef SimActuatorEvents::create_mouse_event(MouseEventType type, double x, double y) {
  SimEvent event;
  event.kind = SimEventKind::mouse;
  event.mouse_type = type;
  event.x = x;
  event.y = y;
  return create(event);
}

void SimActuatorEvents::set_click_state(EventRef event, std::int64_t click_state) {
  if (SimEvent* held = lookup(event)) held->click_state = click_state;
}

EventRef SimActuatorEvents::create_scroll_event(std::int32_t delta_pixels) {
  SimEvent event;
  event.kind = SimEventKind::scroll;
  event.scroll_delta = delta_pixels;
  return create(event);
}

bool SimActuatorEvents::post_event(EventRef event) {
  // Counted before any check, so a post with a dead reference also moves the sequence that
  // fail_posts_from refers to.
  ++post_calls;
  SimEvent* held = lookup(event);
  if (held == nullptr) return false;
  if (fail_posts_from != 0 && post_calls >= fail_posts_from) return false;
  // The log gets its own copy; the event stays pending, so it can be changed or posted again and
  // must still be released.
  SimEvent copy = *held;
  copy.time_us = clock_.now_us;
  posted.push_back(copy);
  return true;
}

bool SimActuatorEvents::confirm_delivery() {
  // Logged even when the confirmation is then refused.
  confirmed_after.push_back(post_calls);
  return !refuse_confirmation;
}

void SimActuatorEvents::release_event(EventRef event) {
  if (pending_.erase(reinterpret_cast<std::uintptr_t>(event)) == 0) ++reference_errors;
}

EventRef SimActuatorEvents::create(SimEvent event) {
  ++created;
  // Only this one creation fails; it has used up its number, so the next one succeeds.
  if (created == fail_creation_at) return nullptr;
  const std::uintptr_t token = next_token_++;
  pending_.emplace(token, event);
  return reinterpret_cast<EventRef>(token);
}

SimEvent* SimActuatorEvents::lookup(EventRef event) {
  const auto found = pending_.find(reinterpret_cast<std::uintptr_t>(event));
  if (found == pending_.end()) {
    ++reference_errors;
    return nullptr;
  }
  return &found->second;
}

}  // namespace tapdeck
