/*
 * Turns a D-Bus message into plain window structs and those into the facts shared by the window
 * sources. read_shell_windows walks the array and hands each struct to read_window, which takes
 * its fields strictly in wire order through small typed readers that step one shared iterator.
 * shell_window_facts then maps one struct on its own, and shell_window_at searches a list of such
 * facts, relying on its top-first order. Nothing is kept between calls.
 */
#include "windows/gnome_shell/shell_windows.h"

#include <algorithm>
#include <limits>

namespace desktop {
namespace {

// Less opaque than this, a window is seen through, not pointed at.
constexpr double kSmallestPointedOpacity = 0.01;

// Reads the basic value under the iterator when it has this type, then steps on.
template <typename T>
bool read_basic(DBusMessageIter* iter, int type, T* out) {
  // The type is checked first because libdbus writes as many bytes as the message's type has,
  // whatever `out` points to. On a mismatch the iterator stays where it was.
  if (dbus_message_iter_get_arg_type(iter) != type) return false;
  dbus_message_iter_get_basic(iter, out);
  dbus_message_iter_next(iter);
  return true;
}

bool read_bool(DBusMessageIter* iter, bool* out) {
  // libdbus writes a boolean as a 32-bit dbus_bool_t, so it cannot be read straight into a
  // one-byte bool.
  dbus_bool_t value = FALSE;
  if (!read_basic(iter, DBUS_TYPE_BOOLEAN, &value)) return false;
  *out = value != FALSE;
  return true;
}

bool read_string(DBusMessageIter* iter, std::string* out) {
  // libdbus hands out a pointer into the message; the copy into `out` lets the text outlive it.
  const char* text = nullptr;
  if (!read_basic(iter, DBUS_TYPE_STRING, &text)) return false;
  *out = text;
  return true;
}

// (iiii): x, y, width, height.
bool read_rect(DBusMessageIter* iter, ScreenRect* out) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  dbus_int32_t values[4] = {};
  for (dbus_int32_t& value : values) {
    if (!read_basic(&fields, DBUS_TYPE_INT32, &value)) return false;
  }
  *out = ScreenRect{values[0], values[1], values[2], values[3]};
  dbus_message_iter_next(iter);
  return true;
}

bool read_window(DBusMessageIter* iter, ShellWindow* out) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  dbus_uint64_t id = 0;
  dbus_uint32_t pid = 0;
  dbus_uint32_t layer = 0;
  dbus_uint32_t client_type = 0;
  // The chain follows the struct's signature and stops at the first field of another type. After
  // the client type the struct may end, which leaves app_id empty; if something follows, it must
  // be a string.
  const bool read =
      read_basic(&fields, DBUS_TYPE_UINT64, &id) && read_basic(&fields, DBUS_TYPE_UINT32, &pid) &&
      read_string(&fields, &out->title) && read_rect(&fields, &out->frame) &&
      read_rect(&fields, &out->buffer) && read_bool(&fields, &out->minimized) &&
      read_bool(&fields, &out->showing) && read_basic(&fields, DBUS_TYPE_DOUBLE, &out->opacity) &&
      read_basic(&fields, DBUS_TYPE_UINT32, &layer) && read_bool(&fields, &out->focused) &&
      read_basic(&fields, DBUS_TYPE_UINT32, &client_type) &&
      (dbus_message_iter_get_arg_type(&fields) == DBUS_TYPE_INVALID ||
       read_string(&fields, &out->app_id));
  out->id = id;
  out->pid = pid;
  out->layer = layer;
  out->client_type = client_type;
  dbus_message_iter_next(iter);
  return read;
}

}  // namespace

std::optional<std::vector<ShellWindow>> read_shell_windows(DBusMessage* message) {
  DBusMessageIter args;
  if (message == nullptr || !dbus_message_iter_init(message, &args) ||
      dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
    return std::nullopt;
  }
  DBusMessageIter items;
  dbus_message_iter_recurse(&args, &items);
  std::vector<ShellWindow> windows;
  while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
    // One malformed struct discards the whole reply, so a caller never takes a partial list for
    // the full one. An empty array skips the loop and gives an empty list, not nullopt.
    if (!read_window(&items, &windows.emplace_back())) return std::nullopt;
  }
  return windows;
}

namespace {

// The extension's numbers are any 32-bit values: differences of them are held
// to 32 bits, not wrapped.
std::int32_t clamped(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

EdgeInsets inset_of(const ScreenRect& inner, const ScreenRect& outer) {
  // Start plus length can exceed 32 bits, so the ends are summed in 64. Inner {38, 45, 300, 237}
  // in outer {12, 22, 352, 289} gives left 38-12=26, right 364-338=26, top 45-22=23, bottom
  // 311-282=29. An inner edge outside the outer one gives a negative inset.
  const auto end = [](std::int32_t start, std::int32_t length) {
    return std::int64_t{start} + length;
  };
  return EdgeInsets{clamped(std::int64_t{inner.x} - outer.x),
                    clamped(end(outer.x, outer.width) - end(inner.x, inner.width)),
                    clamped(std::int64_t{inner.y} - outer.y),
                    clamped(end(outer.y, outer.height) - end(inner.y, inner.height))};
}

WindowFacts shell_window_facts(const ShellWindow& window) {
  WindowFacts facts;
  facts.id = static_cast<std::uint32_t>(window.id);
  facts.pid = window.pid;
  facts.title = window.title;
  facts.app_id = window.app_id;
  facts.frame = window.frame;
  facts.content = window.buffer;
  facts.content_relative = window.client_type == kShellWaylandClient;
  // Left unset for other client types, whose content is already in screen coordinates.
  if (facts.content_relative) facts.shadows = inset_of(window.frame, window.buffer);
  facts.shown = window.showing && !window.minimized;
  facts.minimized = window.minimized;
  facts.opacity = window.opacity;
  // Widened before subtracting, as the layer is unsigned: layer 0 must give -2, not a huge number.
  facts.layer = clamped(std::int64_t{window.layer} - kShellNormalLayer);
  facts.focused = window.focused;
  return facts;
}

std::optional<WindowFacts> shell_window_at(std::vector<WindowFacts> windows, std::int32_t x,
                                           std::int32_t y) {
  // The first match wins, so the list must be top first. A window with no known shown state is
  // skipped, while one with no known opacity counts as opaque.
  for (WindowFacts& facts : windows) {
    const bool pointed = facts.shown.value_or(false) && facts.frame &&
                         facts.frame->contains(x, y) &&
                         facts.opacity.value_or(1) > kSmallestPointedOpacity;
    if (pointed) return std::move(facts);
  }
  return std::nullopt;
}

}  // namespace desktop
