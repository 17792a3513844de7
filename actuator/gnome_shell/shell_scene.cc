/*
 * Turns the extension's D-Bus reply into a scene and answers lookups on it. Each struct is first
 * read field by field into a WireWindow, then converted by scene_window, which works out the
 * shadows and whether the window is shown. The lookups scan the windows in message order, so
 * "topmost" rests on the sender listing the top window first.
 */
#include "gnome_shell/shell_scene.h"

#include <algorithm>
#include <string>

namespace tapdeck {
namespace {

using atspi::ClientWindow;

constexpr std::uint32_t kWaylandClient = 0;
constexpr double kSmallestShownOpacity = 0.01;

struct Rect {
  dbus_int32_t x = 0, y = 0, width = 0, height = 0;
};

// The members of a window struct, in their order on the bus.
struct WireWindow {
  dbus_uint64_t id = 0;
  dbus_uint32_t pid = 0;
  std::string title;
  Rect frame, buffer;
  // libdbus writes a four-byte dbus_bool_t for a boolean, so a C++ bool would be too small to read
  // into.
  dbus_bool_t minimized = FALSE, showing = FALSE, focused = FALSE;
  double opacity = 1;
  dbus_uint32_t layer = 0, client_type = 0;
};

// The type is checked before reading because libdbus writes as many bytes as the wire type has;
// out must point to the matching type. A struct that has run out of fields reports the invalid
// type and fails the same way.
template <typename T>
bool read_basic(DBusMessageIter* iter, int type, T* out) {
  if (dbus_message_iter_get_arg_type(iter) != type) return false;
  dbus_message_iter_get_basic(iter, out);
  dbus_message_iter_next(iter);
  return true;
}

// The pointer from libdbus belongs to the message, so the text is copied to outlive it.
bool read_title(DBusMessageIter* iter, std::string* out) {
  const char* text = nullptr;
  if (!read_basic(iter, DBUS_TYPE_STRING, &text)) return false;
  *out = text;
  return true;
}

bool read_rect(DBusMessageIter* iter, Rect* out) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  // Steps the outer iterator past the struct; the fields have an iterator of their own.
  dbus_message_iter_next(iter);
  return read_basic(&fields, DBUS_TYPE_INT32, &out->x) &&
         read_basic(&fields, DBUS_TYPE_INT32, &out->y) &&
         read_basic(&fields, DBUS_TYPE_INT32, &out->width) &&
         read_basic(&fields, DBUS_TYPE_INT32, &out->height);
}

// The order of these calls is the wire format: opacity and layer come before focused, and swapping
// two fields of the same type would go unnoticed. The chain stops at the first mismatch, leaving
// out partly filled.
bool read_wire_window(DBusMessageIter* iter, WireWindow* out) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter f;
  dbus_message_iter_recurse(iter, &f);
  dbus_message_iter_next(iter);
  return read_basic(&f, DBUS_TYPE_UINT64, &out->id) &&
         read_basic(&f, DBUS_TYPE_UINT32, &out->pid) && read_title(&f, &out->title) &&
         read_rect(&f, &out->frame) && read_rect(&f, &out->buffer) &&
         read_basic(&f, DBUS_TYPE_BOOLEAN, &out->minimized) &&
         read_basic(&f, DBUS_TYPE_BOOLEAN, &out->showing) &&
         read_basic(&f, DBUS_TYPE_DOUBLE, &out->opacity) &&
         read_basic(&f, DBUS_TYPE_UINT32, &out->layer) &&
         read_basic(&f, DBUS_TYPE_BOOLEAN, &out->focused) &&
         read_basic(&f, DBUS_TYPE_UINT32, &out->client_type);
}

ShellSceneWindow scene_window(const WireWindow& wire) {
  ShellSceneWindow window;
  ClientWindow& client = window.client;
  client.window = static_cast<std::uint32_t>(wire.id);
  client.pid = wire.pid;
  client.title = wire.title;
  client.root_x = wire.buffer.x;
  client.root_y = wire.buffer.y;
  // A negative size becomes 0 here instead of wrapping to a huge unsigned number.
  client.width = static_cast<std::uint32_t>(std::max(0, wire.buffer.width));
  client.height = static_cast<std::uint32_t>(std::max(0, wire.buffer.height));
  client.window_relative = wire.client_type == kWaylandClient;
  // Left, right, top, bottom. A frame at (100, 100) of 300x237 in a buffer at (74, 77) of 352x289
  // gives 26, 426 - 400 = 26, 23 and 366 - 337 = 29.
  window.shadows = {wire.frame.x - wire.buffer.x,
                    (wire.buffer.x + wire.buffer.width) - (wire.frame.x + wire.frame.width),
                    wire.frame.y - wire.buffer.y,
                    (wire.buffer.y + wire.buffer.height) - (wire.frame.y + wire.frame.height)};
  window.frame_x = wire.frame.x;
  window.frame_y = wire.frame.y;
  window.frame_width = wire.frame.width;
  window.frame_height = wire.frame.height;
  window.shown = wire.showing && !wire.minimized && wire.opacity > kSmallestShownOpacity;
  window.focused = wire.focused;
  return window;
}

// The right and bottom edges are exclusive: a frame at x 100 with width 300 holds 100 to 399, so
// adjoining windows never share a pixel.
bool frame_holds(const ShellSceneWindow& window, std::int32_t x, std::int32_t y) {
  return x >= window.frame_x && y >= window.frame_y && x < window.frame_x + window.frame_width &&
         y < window.frame_y + window.frame_height;
}

}  // namespace

std::optional<ShellScene> read_shell_scene(DBusMessage* message) {
  DBusMessageIter args;
  // The null test must come first, as libdbus may not be given a null message. A message without
  // arguments fails in the init call.
  if (message == nullptr || !dbus_message_iter_init(message, &args) ||
      dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
    return std::nullopt;
  }
  DBusMessageIter items;
  dbus_message_iter_recurse(&args, &items);
  ShellScene scene;
  while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
    WireWindow wire;
    // One unreadable window discards the whole scene, since a gap in the stack could make a lower
    // window look topmost. An empty array skips the loop and gives a scene without windows.
    if (!read_wire_window(&items, &wire)) return std::nullopt;
    scene.windows.push_back(scene_window(wire));
  }
  return scene;
}

std::optional<ClientWindow> shell_window_at(const ShellScene& scene, std::int32_t x,
                                            std::int32_t y) {
  for (const ShellSceneWindow& window : scene.windows) {
    // The frame is tested, not the buffer, so a click on a shadow falls through to whatever lies
    // below.
    if (window.shown && frame_holds(window, x, y)) return window.client;
  }
  return std::nullopt;
}

std::optional<ClientWindow> shell_focused_window(const ShellScene& scene) {
  for (const ShellSceneWindow& window : scene.windows) {
    if (window.focused) return window.client;
  }
  return std::nullopt;
}

std::vector<ClientWindow> shell_windows_of(const ShellScene& scene, std::uint32_t pid) {
  std::vector<ClientWindow> found;
  for (const ShellSceneWindow& window : scene.windows) {
    if (window.client.pid == pid) found.push_back(window.client);
  }
  return found;
}

std::optional<atspi::FrameExtents> shell_frame_extents(const ShellScene& scene,
                                                       std::uint32_t window) {
  for (const ShellSceneWindow& shown : scene.windows) {
    // Windows of other client types get nothing even when the id matches, because their
    // coordinates need no mapping.
    if (shown.client.window == window && shown.client.window_relative) return shown.shadows;
  }
  return std::nullopt;
}

}  // namespace tapdeck
