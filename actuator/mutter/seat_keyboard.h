#pragma once

namespace tapdeck::mutter {

// Whether the compositor's seat already has a keyboard ($WAYLAND_DISPLAY,
// wl_seat capabilities): then the windows hold a keyboard already and a new
// session's keys reach them at once. False when it cannot tell.
bool seat_has_keyboard();

}  // namespace tapdeck::mutter
