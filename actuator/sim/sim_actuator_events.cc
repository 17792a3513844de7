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
  ++post_calls;
  SimEvent* held = lookup(event);
  if (held == nullptr) return false;
  if (fail_posts_from != 0 && post_calls >= fail_posts_from) return false;
  SimEvent copy = *held;
  copy.time_us = clock_.now_us;
  posted.push_back(copy);
  return true;
}

bool SimActuatorEvents::confirm_delivery() {
  confirmed_after.push_back(post_calls);
  return !refuse_confirmation;
}

void SimActuatorEvents::release_event(EventRef event) {
  if (pending_.erase(reinterpret_cast<std::uintptr_t>(event)) == 0) ++reference_errors;
}

EventRef SimActuatorEvents::create(SimEvent event) {
  ++created;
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
