/*
 * Reads a Wayland connection under a time limit: roundtrip_within asks for a sync and calls
 * dispatch_arrivals with the time left until the answer sets its flag, the deadline passes or the
 * connection breaks.
 */
#include "wayland/wayland_roundtrip.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <ctime>

namespace desktop {
namespace {

const wl_callback_listener kDoneListener = {
    [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
};

double now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

bool dispatch_arrivals(wl_display* display, int wait_ms) {
  // Preparing a read fails while events are still queued, so these are dispatched first.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    // A prepared read has to be cancelled or carried out, or other reading threads would block.
    wl_display_cancel_read(display);
    return false;
  }
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&fd, 1, wait_ms) <= 0) {
    wl_display_cancel_read(display);
    return wl_display_get_error(display) == 0;
  }
  if (wl_display_read_events(display) < 0) return false;
  return wl_display_dispatch_pending(display) >= 0;
}

bool roundtrip_within(wl_display* display, int timeout_ms) {
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  if (callback == nullptr) return false;
  wl_callback_add_listener(callback, &kDoneListener, &done);
  const double deadline = now_ms() + timeout_ms;
  bool alive = true;
  while (!done && alive) {
    const int left = static_cast<int>(deadline - now_ms());
    if (left <= 0) break;
    alive = dispatch_arrivals(display, left);
  }
  // The listener holds the address of `done`, so the callback must go before this function
  // returns.
  wl_callback_destroy(callback);
  return done;
}

}  // namespace desktop
