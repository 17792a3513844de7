#include <poll.h>
#include <sys/socket.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Once the socket is shut down the next read sees its end, and XCB marks the
// connection as failed; the events still queued are dropped with it.
void lose_connection(xcb_connection_t* connection) {
  shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
  // Each call reads once; what was received before the shutdown is finite.
  for (int reads = 0; reads < 10000 && !xcb_connection_has_error(connection); ++reads) {
    std::free(xcb_poll_for_event(connection));
  }
}

// Waits for the connection's descriptor to become readable; false at the deadline.
bool wait_readable(xcb_connection_t* connection, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    int ready = poll(&descriptor, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows reports it
  }
}

}  // namespace

void await_x11_reply(xcb_connection_t* connection, unsigned int sequence, void** reply) {
  *reply = nullptr;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kServerAnswerMilliseconds);
  // xcb_poll_for_reply reads what has arrived but sends nothing itself.
  if (xcb_flush(connection) <= 0) return;
  for (;;) {
    xcb_generic_error_t* error = nullptr;
    int answered = xcb_poll_for_reply(connection, sequence, reply, &error);
    std::free(error);
    if (answered != 0 || xcb_connection_has_error(connection)) return;
    if (!wait_readable(connection, deadline)) {
      lose_connection(connection);
      return;
    }
  }
}

}  // namespace desktop
