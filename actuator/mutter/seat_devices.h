#pragma once

#include <string>

namespace tapdeck::mutter {

// What the compositor's seat holds before a remote desktop session adds its
// own devices ($WAYLAND_DISPLAY, wl_seat capabilities). Where the seat has
// one already (a physical keyboard or pointer), the windows hold it and a
// new session's events reach them at once.
struct SeatDevices {
  bool keyboard = false;
  bool pointer = false;
};

// Both false when it cannot tell.
SeatDevices seat_devices();

// The keymap the seat's keyboard sends, in XKB's text format; empty when
// the seat has no keyboard or the compositor does not answer.
std::string read_seat_keymap();

}  // namespace tapdeck::mutter
