/*
 * Answers window queries over one X connection that is opened on demand and dropped when it fails.
 * Each query goes through connect(), which returns at once while a connection is held. window(id)
 * then polls the followed window in watch_, while the others ask clients_ and pass the result
 * through checked(). The connection, the watch and the client reader are discarded together.
 */
#include "windows/x11/x11_window_source.h"

#include "windows/x11/x11_window_query.h"

namespace desktop {

bool X11WindowSource::connect() {
  if (connection_) return true;
  int screen = 0;
  XcbConnection connection = connector_.connect(&screen);
  if (!connection || xcb_connection_has_error(connection.get())) return false;
  std::optional<xcb_window_t> root = screen_root(connection.get(), screen);
  if (!root || !intern_x11_atoms(connection.get(), &atoms_)) return false;
  // Stored only once the root and atoms are known, so a held connection implies that both are
  // ready; a failed attempt leaves the member empty.
  connection_ = std::move(connection);
  watch_ = X11Watch{};
  clients_.emplace(connection_.get(), *root);
  return true;
}

void X11WindowSource::disconnect() {
  // Built on the raw connection pointer, so it goes before the connection.
  clients_.reset();
  connection_.reset();
  watch_ = X11Watch{};
}

X11Clients* X11WindowSource::clients() {
  return connect() ? &*clients_ : nullptr;
}

template <typename Result>
Result X11WindowSource::checked(Result result) {
  // The query has already run as the argument, so its own connection errors show here and its
  // result is replaced by an empty one.
  if (connection_ && xcb_connection_has_error(connection_.get())) {
    disconnect();
    return Result{};
  }
  return result;
}

std::optional<WindowFacts> X11WindowSource::window(std::uint32_t id) {
  // One attempt per call: without a server this costs a failed connect()
  // per poll, never a busy loop.
  if (!connect()) return std::nullopt;
  if (watch_.window != id) follow_x11_window(connection_.get(), id, &watch_);
  take_x11_events(connection_.get(), atoms_, &watch_);
  bool present = refresh_x11_watch(connection_.get(), atoms_, &watch_);
  // Tested before present, which is false for a lost connection as well as for a missing window;
  // only the former calls for disconnecting.
  if (xcb_connection_has_error(connection_.get())) {
    disconnect();
    return std::nullopt;
  }
  if (!present) return std::nullopt;
  return describe_x11_window(id, watch_.facts, atoms_);
}

std::vector<WindowFacts> X11WindowSource::windows() {
  X11Clients* reader = clients();
  return reader ? checked(reader->clients()) : std::vector<WindowFacts>{};
}

std::optional<WindowFacts> X11WindowSource::window_at(std::int32_t x, std::int32_t y) {
  X11Clients* reader = clients();
  return reader ? checked(reader->client_at(x, y)) : std::nullopt;
}

std::optional<WindowFacts> X11WindowSource::focused_window() {
  X11Clients* reader = clients();
  if (!reader) return std::nullopt;
  std::optional<WindowFacts> focused = checked(reader->active_client());
  if (focused) focused->focused = true;
  return focused;
}

std::vector<WindowFacts> X11WindowSource::windows_of(std::uint32_t pid) {
  X11Clients* reader = clients();
  return reader ? checked(reader->clients(pid)) : std::vector<WindowFacts>{};
}

std::optional<FrameExtents> X11WindowSource::gtk_frame_extents(std::uint32_t window) {
  X11Clients* reader = clients();
  return reader ? checked(reader->gtk_frame_extents(window)) : std::nullopt;
}

std::optional<std::string> X11WindowSource::root_text_property(const char* name) {
  X11Clients* reader = clients();
  return reader ? checked(reader->root_text_property(name)) : std::nullopt;
}

}  // namespace desktop
