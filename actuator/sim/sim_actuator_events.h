#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "sim/sim_clock.h"

namespace tapdeck {

enum class SimEventKind { key, mouse, scroll };

// An event as it was posted.
struct SimEvent {
  SimEventKind kind = SimEventKind::key;
  std::uint16_t key_code = 0;
  bool key_down = false;
  std::optional<std::u16string> unicode;  // unset when no Unicode string was set
  std::optional<std::uint64_t> flags;     // unset when the flags were never set
  MouseEventType mouse_type = MouseEventType::mouse_moved;
  double x = 0;
  double y = 0;
  std::optional<std::int64_t> click_state;
  std::int32_t scroll_delta = 0;
  std::uint64_t time_us = 0;  // virtual time of posting
};

// Input events that are logged instead of delivered.
class SimActuatorEvents : public ActuatorEvents {
 public:
  explicit SimActuatorEvents(SimClock& clock) : clock_(clock) {}

  // The n-th creation (1-based) fails; 0 never.
  int fail_creation_at = 0;
  // The n-th post (1-based) and every later one fail, as when the display goes away; 0 never.
  int fail_posts_from = 0;
  std::uint64_t paste_modifier_flags = kEventFlagCommand;
  // Every confirmation of the events posted fails, as when the input system did not answer.
  bool refuse_confirmation = false;
  // Characters (code points) that this input system cannot type, as a keymap without room.
  std::set<char32_t> untypable;

  std::vector<SimEvent> posted;
  int created = 0;
  int post_calls = 0;
  // The posts made before each confirmation, in order.
  std::vector<int> confirmed_after;
  // The characters of each prepare_unicode_strings call.
  std::vector<std::vector<std::u16string>> prepared;
  // Releases of events not held, and uses of released ones.
  int reference_errors = 0;

  int live_references() const { return static_cast<int>(pending_.size()); }

  EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) override;
  void set_event_flags(EventRef event, std::uint64_t flags) override;
  void set_unicode_string(EventRef event, std::u16string_view text) override;
  std::size_t prepare_unicode_strings(const std::vector<std::u16string>& characters) override;
  EventRef create_mouse_event(MouseEventType type, double x, double y) override;
  void set_click_state(EventRef event, std::int64_t click_state) override;
  EventRef create_scroll_event(std::int32_t delta_pixels) override;
  bool post_event(EventRef event) override;
  void release_event(EventRef event) override;
  bool confirm_delivery() override;
  std::uint64_t paste_flags() override { return paste_modifier_flags; }

 private:
  EventRef create(SimEvent event);
  SimEvent* lookup(EventRef event);

  SimClock& clock_;
  std::uintptr_t next_token_ = 1;
  std::map<std::uintptr_t, SimEvent> pending_;
};

}  // namespace tapdeck
