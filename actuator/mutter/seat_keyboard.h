#pragma once

#include <string>

namespace tapdeck::mutter {

// Whether the compositor's seat already has a keyboard ($WAYLAND_DISPLAY,
// wl_seat capabilities): then the windows hold a keyboard already and a new
// session's keys reach them at once. False when it cannot tell.
bool seat_has_keyboard();

// The keymap the seat's keyboard sends, in XKB's text format; empty when
// the seat has no keyboard or the compositor does not answer.
std::string read_seat_keymap();

}  // namespace tapdeck::mutter
