/*
 * Answers window queries from an X server over a connection that is opened on demand and kept
 * between polls. Each query connects first if needed, runs one poll and then checks the
 * connection; a broken one is dropped, so that the next query tries afresh. The atoms, the default
 * root and the cached ancestry belong to one connection and are renewed with it.
 */
#include "linux/linux_tracker_platform.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

namespace paneprobe {
namespace {

// Roots come as a list in screen order, so the iterator is stepped to the wanted number. XCB_NONE
// means the server has no such screen.
xcb_window_t screen_root(xcb_connection_t* connection, int screen_number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
    if (i == screen_number) return it.data->root;
  }
  return XCB_NONE;
}

}  // namespace

bool LinuxTrackerPlatform::connect() {
  int screen_number = 0;
  XcbConnection connection(xcb_connect(nullptr, &screen_number));
  // xcb_connect reports failure through the connection's error state, not through a null pointer.
  if (xcb_connection_has_error(connection.get())) return false;
  xcb_window_t root = screen_root(connection.get(), screen_number);
  if (root == XCB_NONE || !intern_x11_atoms(connection.get(), &atoms_)) return false;
  // The members take over the connection only once root and atoms are known, so a failed attempt
  // leaves connection_ empty for the next one.
  connection_ = std::move(connection);
  default_root_ = root;
  ancestry_ = X11Ancestry{};
  return true;
}

void LinuxTrackerPlatform::disconnect() {
  connection_.reset();
  // Window ids and tree positions mean nothing to another server connection, so the cache goes
  // with it.
  ancestry_ = X11Ancestry{};
}

std::optional<WindowDescription> LinuxTrackerPlatform::describe_window(std::uint32_t window_id) {
  // One attempt per poll: without a server this costs a failed connect()
  // every 100 ms, never a busy loop.
  if (!connection_ && !connect()) return std::nullopt;
  std::optional<X11WindowFacts> facts =
      query_x11_window(connection_.get(), atoms_, window_id, default_root_, &ancestry_);
  // Checked before facts, because a missing window and a lost connection both give nullopt, and
  // only the latter calls for reconnecting.
  if (xcb_connection_has_error(connection_.get())) {
    disconnect();
    return std::nullopt;
  }
  if (!facts) return std::nullopt;
  return describe_x11_window(*facts, atoms_);
}

void LinuxTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  timespec remaining{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
  // The unslept rest is written back on a signal, so interruptions do not lengthen the wait.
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
