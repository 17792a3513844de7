#pragma once

// The parts of the AT-SPI D-Bus protocol that tapdeck speaks: object
// references, the messages it sends and the replies it reads. Parsers take a
// reply of any shape and say false when it is not the expected one.

#include <dbus/dbus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "atspi/bus/dbus.h"

namespace tapdeck::atspi {

inline constexpr const char* kRegistryBusName = "org.a11y.atspi.Registry";
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";
inline constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
inline constexpr const char* kApplicationInterface = "org.a11y.atspi.Application";
inline constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
inline constexpr const char* kTextInterface = "org.a11y.atspi.Text";
inline constexpr const char* kCollectionInterface = "org.a11y.atspi.Collection";
inline constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";
inline constexpr const char* kEditableTextInterface = "org.a11y.atspi.EditableText";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// AT-SPI coordinate types of Component requests.
inline constexpr std::uint32_t kCoordScreen = 0;
inline constexpr std::uint32_t kCoordWindow = 1;

// Extents x or y of a widget that is not placed on screen (a hidden menu, a
// row scrolled out of view).
inline constexpr std::int32_t kNotPlaced = INT32_MIN;

struct ObjectRef {
  std::string bus_name;
  std::string path;

  bool is_null() const { return path.empty() || path == kNullPath; }
  bool operator==(const ObjectRef&) const = default;
};

// Bit n of the 64-bit AT-SPI state set is the state numbered n.
using StateBits = std::uint64_t;
bool has_state(StateBits states, unsigned state);

struct Extents {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// One entry of the Cache interface's GetItems reply.
struct CacheItem {
  ObjectRef object;
  ObjectRef parent;
  std::int32_t index_in_parent = -1;
  std::int32_t child_count = -1;
  std::vector<std::string> interfaces;
  std::string name;
  std::uint32_t role = 0;
  std::string description;
  StateBits states = 0;
};

// Requests.
Message new_property_get(const ObjectRef& object, const char* interface, const char* property);
Message new_property_get_all(const ObjectRef& object, const char* interface);
// Properties.Set of a boolean property.
Message new_bool_property_set(const ObjectRef& object, const char* interface, const char* property,
                              bool value);
Message new_accessible_call(const ObjectRef& object, const char* member);
Message new_extents_call(const ObjectRef& object, std::uint32_t coord_type);
Message new_accessible_at_point_call(const ObjectRef& object, std::int32_t x, std::int32_t y,
                                     std::uint32_t coord_type);
Message new_text_call(const ObjectRef& object);
// Collection.GetMatches for every element holding all of `states` under `object`.
Message new_state_matches_call(const ObjectRef& object, StateBits states);

// Replies.
std::optional<std::string> read_string_reply(DBusMessage* reply);
std::optional<std::string> read_string_property(DBusMessage* reply);
std::optional<bool> read_bool_property(DBusMessage* reply);
std::optional<ObjectRef> read_object_reply(DBusMessage* reply);
std::optional<ObjectRef> read_object_property(DBusMessage* reply);
std::optional<std::uint32_t> read_uint32_reply(DBusMessage* reply);
std::optional<std::vector<std::string>> read_string_array_reply(DBusMessage* reply);
std::optional<std::vector<ObjectRef>> read_object_array_reply(DBusMessage* reply);
std::optional<StateBits> read_states_reply(DBusMessage* reply);
std::optional<Extents> read_extents_reply(DBusMessage* reply);
std::optional<std::map<std::string, std::string>> read_string_map_reply(DBusMessage* reply);
// The string members of a Properties.GetAll reply.
std::optional<std::map<std::string, std::string>> read_string_properties(DBusMessage* reply);
std::optional<std::vector<CacheItem>> read_cache_items(DBusMessage* reply);
// The targets of the relations of type `relation` in a GetRelationSet reply.
std::optional<std::vector<ObjectRef>> read_relation_targets_reply(DBusMessage* reply,
                                                                  std::uint32_t relation);

}  // namespace tapdeck::atspi
