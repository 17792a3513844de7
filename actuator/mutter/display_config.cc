/*
 * Turns mutter's answer about the display state into a list of logical monitors. The small helpers
 * check the type under an iterator before reading it or descending into it, and iterators only
 * move forward, so fields are read in message order. A first pass maps each connector to the size
 * of its current mode, a second collects position, scale and transform, and the layout-mode
 * property is read last. The two passes are then joined by connector and handed to
 * logical_monitor().
 */
#include "mutter/display_config.h"

#include <cstring>
#include <map>
#include <string>

namespace tapdeck::mutter {
namespace {

// The answer's layout-mode property: 1 logical, 2 physical.
constexpr std::uint32_t kLogicalLayoutMode = 1;

struct ModeSize {
  int width = 0, height = 0;
};

// Reads a basic value of the expected type and steps past it.
template <typename T>
bool take(DBusMessageIter* iter, int type, T* value) {
  // The check comes first because libdbus writes as many bytes as the value on the wire has,
  // whatever T is. On a mismatch neither the iterator nor *value changes.
  if (dbus_message_iter_get_arg_type(iter) != type) return false;
  dbus_message_iter_get_basic(iter, value);
  dbus_message_iter_next(iter);
  return true;
}

bool take_string(DBusMessageIter* iter, std::string* text) {
  const char* chars = nullptr;
  if (!take(iter, DBUS_TYPE_STRING, &chars)) return false;
  *text = chars;
  return true;
}

// Descends without stepping past the container: a caller that wants the next field has to advance
// the outer iterator itself.
bool enter(DBusMessageIter* iter, int type, DBusMessageIter* inner) {
  if (dbus_message_iter_get_arg_type(iter) != type) return false;
  dbus_message_iter_recurse(iter, inner);
  return true;
}

// Points *value at the variant's content of `key` in an a{sv} at *dict.
bool find_in_dict(DBusMessageIter* dict, const char* key, DBusMessageIter* value) {
  DBusMessageIter entries;
  if (!enter(dict, DBUS_TYPE_ARRAY, &entries)) return false;
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&entries, &entry);
    std::string name;
    // Reading the key leaves the entry's iterator on the variant. The first fitting key wins, and
    // an entry of the wrong type is passed over.
    if (take_string(&entry, &name) && name == key && enter(&entry, DBUS_TYPE_VARIANT, &variant)) {
      *value = variant;
      return true;
    }
  }
  return false;
}

bool is_current_mode(DBusMessageIter* properties) {
  DBusMessageIter value;
  dbus_bool_t current = FALSE;
  // A missing key or a value that is not a boolean counts as not current, not as a malformed
  // answer.
  return find_in_dict(properties, "is-current", &value) &&
         take(&value, DBUS_TYPE_BOOLEAN, &current) && current;
}

// One monitor, ((ssss)a(siiddada{sv})a{sv}): its connector and current mode.
bool read_monitor(DBusMessageIter* monitor, std::map<std::string, ModeSize>* sizes) {
  DBusMessageIter monitor_id, modes;
  std::string connector;
  if (!enter(monitor, DBUS_TYPE_STRUCT, &monitor_id) || !take_string(&monitor_id, &connector))
    return false;
  // Steps past the identifier structure, which enter() left in place; only the first of its four
  // strings was needed.
  dbus_message_iter_next(monitor);
  if (!enter(monitor, DBUS_TYPE_ARRAY, &modes)) return false;
  for (; dbus_message_iter_get_arg_type(&modes) == DBUS_TYPE_STRUCT;
       dbus_message_iter_next(&modes)) {
    DBusMessageIter mode;
    dbus_message_iter_recurse(&modes, &mode);
    std::string id;
    ModeSize size;
    // Read only to check their types and get past them.
    double refresh = 0, preferred_scale = 0;
    if (!take_string(&mode, &id) || !take(&mode, DBUS_TYPE_INT32, &size.width) ||
        !take(&mode, DBUS_TYPE_INT32, &size.height) || !take(&mode, DBUS_TYPE_DOUBLE, &refresh) ||
        !take(&mode, DBUS_TYPE_DOUBLE, &preferred_scale)) {
      return false;
    }
    dbus_message_iter_next(&mode);  // the supported scales
    // Only a current mode is stored, so a monitor that is off gets no entry at all.
    if (is_current_mode(&mode)) (*sizes)[connector] = size;
  }
  return true;
}

// One logical monitor, (iiduba(ssss)a{sv}).
bool read_logical_monitor(DBusMessageIter* logical, DisplayMonitor* monitor) {
  dbus_bool_t primary = FALSE;
  DBusMessageIter monitor_ids, monitor_id;
  if (!take(logical, DBUS_TYPE_INT32, &monitor->x) ||
      !take(logical, DBUS_TYPE_INT32, &monitor->y) ||
      !take(logical, DBUS_TYPE_DOUBLE, &monitor->scale) ||
      !take(logical, DBUS_TYPE_UINT32, &monitor->transform) ||
      !take(logical, DBUS_TYPE_BOOLEAN, &primary) ||
      !enter(logical, DBUS_TYPE_ARRAY, &monitor_ids) ||
      !enter(&monitor_ids, DBUS_TYPE_STRUCT, &monitor_id)) {
    return false;
  }
  return take_string(&monitor_id, &monitor->connector);
}

template <typename Read>
bool for_each_struct(DBusMessageIter* array, Read read) {
  DBusMessageIter items;
  if (!enter(array, DBUS_TYPE_ARRAY, &items)) return false;
  for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT;
       dbus_message_iter_next(&items)) {
    DBusMessageIter item;
    // Each structure gets its own iterator, so the callback may stop at any field without
    // disturbing the loop.
    dbus_message_iter_recurse(&items, &item);
    if (!read(&item)) return false;
  }
  // Moves on to the next argument, which lets parse_current_state() call this twice in a row.
  dbus_message_iter_next(array);
  return true;
}

bool logical_layout(DBusMessageIter* properties) {
  DBusMessageIter value;
  std::uint32_t mode = 0;
  // Anything but an explicit 1, a missing property included, is treated as the physical layout.
  return find_in_dict(properties, "layout-mode", &value) && take(&value, DBUS_TYPE_UINT32, &mode) &&
         mode == kLogicalLayoutMode;
}

}  // namespace

std::optional<std::vector<LogicalMonitor>> parse_current_state(DBusMessage* reply) {
  DBusMessageIter iter;
  std::uint32_t serial = 0;
  if (reply == nullptr || !dbus_message_iter_init(reply, &iter) ||
      !take(&iter, DBUS_TYPE_UINT32, &serial)) {
    return std::nullopt;
  }
  std::map<std::string, ModeSize> sizes;
  std::vector<DisplayMonitor> displays;
  // The order follows the message: monitors, logical monitors, then properties. A malformed
  // structure in either array ends in nullopt, and half-filled entries are discarded.
  if (!for_each_struct(&iter, [&](DBusMessageIter* m) { return read_monitor(m, &sizes); }) ||
      !for_each_struct(&iter, [&](DBusMessageIter* m) {
        return read_logical_monitor(m, &displays.emplace_back());
      })) {
    return std::nullopt;
  }
  const bool logical = logical_layout(&iter);
  std::vector<LogicalMonitor> monitors;
  for (DisplayMonitor& display : displays) {
    auto size = sizes.find(display.connector);
    // Skipping leaves the other monitors in place, so the result can be an empty list, which
    // differs from nullopt.
    if (size == sizes.end() || size->second.width <= 0 || size->second.height <= 0) continue;
    display.mode_width = size->second.width;
    display.mode_height = size->second.height;
    // In the logical layout, a 2560 pixel wide mode at scale 2 comes out 1280 wide with a stream
    // width of 2560.
    monitors.push_back(logical_monitor(display, logical));
  }
  return monitors;
}

}  // namespace tapdeck::mutter
