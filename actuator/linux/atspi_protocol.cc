/*
 * Builds the D-Bus method calls sent to accessibility objects and decodes their replies into plain
 * C++ values. The builders return a null message when a call cannot be created or filled. The
 * reply readers first pass through open_reply, which accepts only a method return with the exact
 * expected signature, and give nullopt otherwise. That check is what lets the small iterator
 * helpers read fields in a fixed order without testing the type of each one.
 */
#include "linux/atspi_protocol.h"

#include <cstring>

namespace tapdeck::atspi {
namespace {

constexpr dbus_int32_t kMatchAll = 1;
constexpr dbus_uint32_t kSortCanonical = 1;

// Positions `iter` on the first argument of `reply` when its signature is exactly `signature`.
bool open_reply(DBusMessage* reply, const char* signature, DBusMessageIter* iter) {
  // A missing reply and a D-Bus error reply are both refused here, so callers of the readers see
  // either one as nullopt.
  if (reply == nullptr || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    return false;
  }
  // libdbus copies a basic value in its wire type into whatever storage it is given. The exact
  // comparison therefore has to come before any read, since the helpers choose the C type from the
  // signature alone.
  if (std::strcmp(dbus_message_get_signature(reply), signature) != 0) return false;
  return dbus_message_iter_init(reply, iter);
}

// Positions `inner` inside the variant of a Properties.Get reply whose content has `signature`.
bool open_property(DBusMessage* reply, const char* signature, DBusMessageIter* inner) {
  DBusMessageIter outer;
  // The outer signature of a property reply is just "v" whatever the variant holds, so the content
  // needs a second check of its own.
  if (!open_reply(reply, "v", &outer)) return false;
  dbus_message_iter_recurse(&outer, inner);
  // libdbus allocates this string for the caller, who must release it with dbus_free; it is null
  // when memory runs out.
  char* found = dbus_message_iter_get_signature(inner);
  const bool same = found != nullptr && std::strcmp(found, signature) == 0;
  dbus_free(found);
  return same;
}

// Copies the text, because the pointer libdbus hands out belongs to the message and dies with it.
// Works for object paths as well as strings, and leaves `iter` where it is.
std::string read_string(DBusMessageIter* iter) {
  const char* text = nullptr;
  dbus_message_iter_get_basic(iter, &text);
  return text != nullptr ? text : "";
}

// T must be the libdbus type that matches the wire type at `iter`, such as dbus_int32_t for "i"
// and dbus_uint32_t for "u". Does not move `iter`.
template <typename T>
T read_basic(DBusMessageIter* iter) {
  T value{};
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

// Reads a (so) at `iter` and moves past it.
ObjectRef read_object(DBusMessageIter* iter) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  ObjectRef object;
  object.bus_name = read_string(&fields);
  dbus_message_iter_next(&fields);
  object.path = read_string(&fields);
  // This step sets read_object apart from the other read helpers, which stay on the value they
  // read. A caller that stepped again would skip a field or an array element.
  dbus_message_iter_next(iter);
  return object;
}

// Reads an au state set (two 32-bit words, low first) at `iter`.
StateBits read_states(DBusMessageIter* iter) {
  DBusMessageIter words;
  dbus_message_iter_recurse(iter, &words);
  StateBits states = 0;
  // Words {0x1000, 0x2} give bit 12 from the first and bit 33 from the second. A missing word
  // leaves its half zero, and words after the second are ignored.
  for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32;
       shift += 32) {
    // The cast must come before the shift: moving a 32-bit value by 32 places is undefined in C++.
    states |= static_cast<StateBits>(read_basic<dbus_uint32_t>(&words)) << shift;
    dbus_message_iter_next(&words);
  }
  return states;
}

std::vector<std::string> read_strings(DBusMessageIter* iter) {
  DBusMessageIter items;
  dbus_message_iter_recurse(iter, &items);
  std::vector<std::string> strings;
  // An empty array, or the end of a filled one, reports an invalid type here, which ends the loop.
  while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
    strings.push_back(read_string(&items));
    dbus_message_iter_next(&items);
  }
  return strings;
}

// Reads the fields of one ((so)(so)(so)iiassusau) cache entry.
CacheItem read_cache_item(DBusMessageIter* entry) {
  // The reads below follow the order of the signature, which read_cache_items has already checked.
  // Each field needs one step to the next, written out except after read_object, which makes its
  // own.
  DBusMessageIter fields;
  dbus_message_iter_recurse(entry, &fields);
  CacheItem item;
  item.object = read_object(&fields);
  // The result is dropped but the call has to stay, as it moves `fields` on to the parent.
  read_object(&fields);  // the application
  item.parent = read_object(&fields);
  item.index_in_parent = read_basic<dbus_int32_t>(&fields);
  dbus_message_iter_next(&fields);
  item.child_count = read_basic<dbus_int32_t>(&fields);
  dbus_message_iter_next(&fields);
  item.interfaces = read_strings(&fields);
  dbus_message_iter_next(&fields);
  item.name = read_string(&fields);
  dbus_message_iter_next(&fields);
  item.role = read_basic<dbus_uint32_t>(&fields);
  dbus_message_iter_next(&fields);
  item.description = read_string(&fields);
  dbus_message_iter_next(&fields);
  item.states = read_states(&fields);
  return item;
}

// Appends `count` values as an "ai" array and stops at the first failure, which libdbus reports
// when it runs out of memory.
bool append_int32_array(DBusMessageIter* iter, const dbus_int32_t* values, int count) {
  DBusMessageIter array;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "i", &array)) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    ok = dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &values[i]);
  }
  // Closing comes first in the condition so that an opened container is closed even after a failed
  // append; with `ok` in front, a failure would skip it.
  return dbus_message_iter_close_container(iter, &array) && ok;
}

// An array without elements still needs its element signature, because that is part of the message
// signature the receiver matches.
bool append_empty(DBusMessageIter* iter, const char* element_signature) {
  DBusMessageIter array;
  return dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, element_signature, &array) &&
         dbus_message_iter_close_container(iter, &array);
}

// libdbus takes basic values by address, and the parameter gives the constants passed in a local
// copy to point to.
bool append_int32(DBusMessageIter* iter, dbus_int32_t value) {
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &value);
}

// The match rule (aiia{ss}iaiiasib): all of `states`, any attributes, roles and interfaces.
bool append_state_rule(DBusMessageIter* iter, StateBits states) {
  DBusMessageIter rule;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &rule)) return false;
  // The reverse of read_states, low word first: a set with bits 12 and 33 becomes {4096, 2}.
  const dbus_int32_t words[2] = {static_cast<dbus_int32_t>(states & 0xffffffffu),
                                 static_cast<dbus_int32_t>(states >> 32)};
  // An empty role set is sent as four zero words, not as an empty array.
  const dbus_int32_t no_roles[4] = {0, 0, 0, 0};
  const dbus_bool_t invert = FALSE;
  // The appends must stay in the order of the rule's signature, each list followed by its match
  // type and the invert flag last. The first failure skips the rest, and the struct is still
  // closed below.
  const bool ok = append_int32_array(&rule, words, 2) && append_int32(&rule, kMatchAll) &&
                  append_empty(&rule, "{ss}") && append_int32(&rule, kMatchAll) &&
                  append_int32_array(&rule, no_roles, 4) && append_int32(&rule, kMatchAll) &&
                  append_empty(&rule, "s") && append_int32(&rule, kMatchAll) &&
                  dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &invert);
  return dbus_message_iter_close_container(iter, &rule) && ok;
}

}  // namespace

// `state` is a bit number, not a mask: with states 0x1000, state 12 is set and state 11 is not.
// Numbers from 64 up give false, since shifting a 64-bit value that far is undefined.
bool has_state(StateBits states, unsigned state) {
  return state < 64 && (states >> state & 1u) != 0;
}

// The reply wraps the value in a variant, so it belongs to read_string_property or
// read_object_property, not to the plain reply readers.
Message new_property_get(const ObjectRef& object, const char* interface, const char* property) {
  Message message = new_method_call(object.bus_name, object.path, kPropertiesInterface, "Get");
  // The addresses of the two pointers are passed, as libdbus expects for strings. A failed append
  // gives null, so a call with missing arguments is not handed out.
  if (message && !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &interface,
                                           DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

// Asks for all properties of one interface in a single round trip; read_string_properties decodes
// the a{sv} reply.
Message new_property_get_all(const ObjectRef& object, const char* interface) {
  Message message = new_method_call(object.bus_name, object.path, kPropertiesInterface, "GetAll");
  if (message &&
      !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

// For members that take no arguments: nothing is appended, and a null message from new_method_call
// is passed on as it is.
Message new_accessible_call(const ObjectRef& object, const char* member) {
  return new_method_call(object.bus_name, object.path, kAccessibleInterface, member);
}

// `coord_type` tells the receiver which origin to measure from and is sent unchanged.
// read_extents_reply decodes the answer.
Message new_extents_call(const ObjectRef& object, std::uint32_t coord_type) {
  Message message =
      new_method_call(object.bus_name, object.path, kComponentInterface, "GetExtents");
  if (message && !dbus_message_append_args(message.get(), DBUS_TYPE_UINT32, &coord_type,
                                           DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

// The point must be given in the system that `coord_type` names; nothing is converted here.
Message new_accessible_at_point_call(const ObjectRef& object, std::int32_t x, std::int32_t y,
                                     std::uint32_t coord_type) {
  Message message =
      new_method_call(object.bus_name, object.path, kComponentInterface, "GetAccessibleAtPoint");
  if (message &&
      !dbus_message_append_args(message.get(), DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                DBUS_TYPE_UINT32, &coord_type, DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

Message new_text_call(const ObjectRef& object) {
  Message message = new_method_call(object.bus_name, object.path, kTextInterface, "GetText");
  const dbus_int32_t start = 0;
  const dbus_int32_t end = -1;  // to the end of the text
  if (message && !dbus_message_append_args(message.get(), DBUS_TYPE_INT32, &start,
                                           DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return message;
}

// Asks an object's Collection interface for the descendants that have all of `states`, so one
// request replaces a walk through the tree. read_object_array_reply decodes the answer, and its
// nullopt also covers an application without the interface.
Message new_state_matches_call(const ObjectRef& object, StateBits states) {
  Message message =
      new_method_call(object.bus_name, object.path, kCollectionInterface, "GetMatches");
  if (!message) return nullptr;
  DBusMessageIter iter;
  dbus_message_iter_init_append(message.get(), &iter);
  const dbus_uint32_t sort = kSortCanonical;
  const dbus_int32_t count = 0;  // no limit
  const dbus_bool_t traverse = TRUE;
  // GetMatches takes the rule, sort order, count and traverse flag in this order. A failure at any
  // of them gives up the whole call.
  if (!append_state_rule(&iter, states) ||
      !dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &sort) ||
      !append_int32(&iter, count) ||
      !dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &traverse)) {
    return nullptr;
  }
  return message;
}

// An empty string is a valid answer and differs from nullopt, which means there was no usable
// reply.
std::optional<std::string> read_string_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "s", &iter)) return std::nullopt;
  return read_string(&iter);
}

std::optional<std::string> read_string_property(DBusMessage* reply) {
  DBusMessageIter inner;
  if (!open_property(reply, "s", &inner)) return std::nullopt;
  return read_string(&inner);
}

std::optional<ObjectRef> read_object_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "(so)", &iter)) return std::nullopt;
  return read_object(&iter);
}

std::optional<ObjectRef> read_object_property(DBusMessage* reply) {
  DBusMessageIter inner;
  if (!open_property(reply, "(so)", &inner)) return std::nullopt;
  return read_object(&inner);
}

std::optional<std::uint32_t> read_uint32_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "u", &iter)) return std::nullopt;
  return read_basic<dbus_uint32_t>(&iter);
}

std::optional<std::vector<ObjectRef>> read_object_array_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "a(so)", &iter)) return std::nullopt;
  DBusMessageIter items;
  dbus_message_iter_recurse(&iter, &items);
  std::vector<ObjectRef> objects;
  // No step to the next element is needed in the loop, because read_object makes it. An empty
  // array gives an empty vector, not nullopt.
  while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
    objects.push_back(read_object(&items));
  }
  return objects;
}

std::optional<StateBits> read_states_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "au", &iter)) return std::nullopt;
  return read_states(&iter);
}

std::optional<Extents> read_extents_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "(iiii)", &iter)) return std::nullopt;
  DBusMessageIter fields;
  dbus_message_iter_recurse(&iter, &fields);
  // The signature check guarantees four integers, so the loop needs no end test; they go into
  // Extents in wire order.
  std::int32_t values[4] = {};
  for (std::int32_t& value : values) {
    value = read_basic<dbus_int32_t>(&fields);
    dbus_message_iter_next(&fields);
  }
  return Extents{values[0], values[1], values[2], values[3]};
}

std::optional<std::map<std::string, std::string>> read_string_map_reply(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "a{ss}", &iter)) return std::nullopt;
  DBusMessageIter entries;
  dbus_message_iter_recurse(&iter, &entries);
  std::map<std::string, std::string> map;
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter pair;
    dbus_message_iter_recurse(&entries, &pair);
    std::string key = read_string(&pair);
    dbus_message_iter_next(&pair);
    // Should a key occur twice, the later value replaces the earlier one.
    map[key] = read_string(&pair);
    dbus_message_iter_next(&entries);
  }
  return map;
}

// Keeps only the properties whose value is a string: a reply with Name "OK" and an integer
// property yields just Name. A key missing from the map may therefore be absent or of another
// type.
std::optional<std::map<std::string, std::string>> read_string_properties(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "a{sv}", &iter)) return std::nullopt;
  DBusMessageIter entries;
  dbus_message_iter_recurse(&iter, &entries);
  std::map<std::string, std::string> map;
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter pair;
    dbus_message_iter_recurse(&entries, &pair);
    std::string key = read_string(&pair);
    dbus_message_iter_next(&pair);
    DBusMessageIter value;
    // The value of each pair is a variant, so one more level has to be entered before its type can
    // be tested.
    dbus_message_iter_recurse(&pair, &value);
    if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) map[key] = read_string(&value);
    dbus_message_iter_next(&entries);
  }
  return map;
}

// A cache reply with any other entry layout gives nullopt instead of being read with shifted
// fields.
std::optional<std::vector<CacheItem>> read_cache_items(DBusMessage* reply) {
  DBusMessageIter iter;
  if (!open_reply(reply, "a((so)(so)(so)iiassusau)", &iter)) return std::nullopt;
  DBusMessageIter entries;
  dbus_message_iter_recurse(&iter, &entries);
  std::vector<CacheItem> items;
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_STRUCT) {
    items.push_back(read_cache_item(&entries));
    // read_cache_item works on a sub-iterator and leaves `entries` in place, so the step is made
    // here, unlike in read_object_array_reply.
    dbus_message_iter_next(&entries);
  }
  return items;
}

}  // namespace tapdeck::atspi
