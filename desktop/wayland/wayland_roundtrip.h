#pragma once

// Reading a Wayland connection without ever waiting longer than asked: a
// compositor that stops answering must not hang tapdeck or stall
// paneprobe's polls.

struct wl_display;

namespace desktop {

// Dispatches the events that arrive within wait_ms (0: only those already
// here). False when the connection broke.
bool dispatch_arrivals(wl_display* display, int wait_ms);

// wl_display_roundtrip with a deadline. False on a timeout or a broken
// connection.
bool roundtrip_within(wl_display* display, int timeout_ms);

}  // namespace desktop
