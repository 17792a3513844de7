#pragma once

struct wl_display;

namespace desktop {

// wl_display_roundtrip with a deadline: a compositor that stops answering
// must not hang tapdeck. False on a timeout or a broken connection.
bool roundtrip_within(wl_display* display, int timeout_ms);

}  // namespace desktop
