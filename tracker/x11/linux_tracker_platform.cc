/*
 * Follows one X11 window from poll to poll. describe_window connects when needed, starts a watch
 * for a new id, takes the events, refreshes the watch and describes its facts. connection_ and
 * watch_ are reset together, since a watch belongs to the connection it was made on.
 */
#include "x11/linux_tracker_platform.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

namespace paneprobe {

bool LinuxTrackerPlatform::connect() {
  XcbConnection connection = connector_.connect();
  if (!connection || xcb_connection_has_error(connection.get())) return false;
  if (!intern_x11_atoms(connection.get(), &atoms_)) return false;
  // Stored only after the atoms are in: an earlier failure drops the local connection and leaves
  // connection_ null, so the next poll tries again.
  connection_ = std::move(connection);
  watch_ = X11Watch{};
  return true;
}

void LinuxTrackerPlatform::disconnect() {
  connection_.reset();
  watch_ = X11Watch{};
}

std::optional<WindowDescription> LinuxTrackerPlatform::describe_window(std::uint32_t window_id) {
  // One attempt per poll: without a server this costs a failed connect()
  // every 100 ms, never a busy loop.
  if (!connection_ && !connect()) return std::nullopt;
  if (watch_.window != window_id) follow_x11_window(connection_.get(), window_id, &watch_);
  take_x11_events(connection_.get(), atoms_, &watch_);
  bool present = refresh_x11_watch(connection_.get(), atoms_, &watch_);
  // XCB keeps a connection error until the connection is closed, so one test after the calls
  // covers them all.
  if (xcb_connection_has_error(connection_.get())) {
    disconnect();
    return std::nullopt;
  }
  if (!present) return std::nullopt;
  return describe_x11_window(watch_.facts, atoms_);
}

void LinuxTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  // 2500000 becomes 2 s and 500000000 ns; an interrupted sleep goes on with what remains.
  timespec remaining{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void LinuxTrackerPlatform::set_output_line_buffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void LinuxTrackerPlatform::write_output(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void LinuxTrackerPlatform::write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace paneprobe
