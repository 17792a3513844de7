#pragma once

// Reading a Wayland connection without ever waiting longer than asked: a
// compositor that stops answering must not stall paneprobe's polls.

struct wl_display;

namespace paneprobe {

// Dispatches the events that arrive within wait_ms (0: only those already
// here). False when the connection broke.
bool dispatch_wayland_arrivals(wl_display* display, int wait_ms);

// wl_display_roundtrip with a deadline. False on a timeout or a broken connection.
bool wayland_roundtrip_within(wl_display* display, int timeout_ms);

}  // namespace paneprobe
