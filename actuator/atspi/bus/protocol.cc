/*
 * Builds the AT-SPI requests and turns their replies into plain values, without sending anything
 * itself. Builders return null when a message cannot be made. Readers first compare the reply's
 * type and whole signature with what they expect, then walk it with libdbus iterators; a mismatch
 * gives nullopt, so the small read functions below can rely on the layout and need no checks of
 * their own. Those functions are composed: read_reply or read_property opens the message,
 * read_array and take step through it, and a reader such as read_object handles one value.
 */
#include "atspi/bus/protocol.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace tapdeck::atspi {
namespace {

// Follows each of the four criteria in the match rule; with this mode an empty criterion rules
// nothing out.
constexpr dbus_int32_t kMatchAll = 1;
constexpr dbus_uint32_t kSortCanonical = 1;

// Positions `iter` on the first argument of `reply` when its signature is exactly `signature`.
bool open_reply(DBusMessage* reply, const char* signature, DBusMessageIter* iter) {
  // The type has to be tested as well as the signature: an error reply usually carries its text as
  // one string and would otherwise pass for an "s" result.
  if (reply == nullptr || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    return false;
  }
  // The match must be exact because dbus_message_iter_get_basic writes whatever type is there into
  // the caller's variable without converting it.
  if (std::strcmp(dbus_message_get_signature(reply), signature) != 0) return false;
  // For a reply without arguments this is false, since there is nothing to stand on.
  return dbus_message_iter_init(reply, iter);
}

// Positions `inner` inside the variant of a Properties.Get reply whose content has `signature`.
bool open_property(DBusMessage* reply, const char* signature, DBusMessageIter* inner) {
  DBusMessageIter outer;
  if (!open_reply(reply, "v", &outer)) return false;
  dbus_message_iter_recurse(&outer, inner);
  // The outer signature says only "v", so the content's type has to be asked for separately.
  // libdbus allocates this string, or gives null when out of memory, and it must go back through
  // dbus_free.
  char* found = dbus_message_iter_get_signature(inner);
  const bool same = found != nullptr && std::strcmp(found, signature) == 0;
  dbus_free(found);
  return same;
}

// Serves strings and object paths alike, as libdbus hands out both as a char pointer. That pointer
// belongs to the message, so the text is copied to outlive it.
std::string read_string(DBusMessageIter* iter) {
  const char* text = nullptr;
  dbus_message_iter_get_basic(iter, &text);
  return text != nullptr ? text : "";
}

// T must have the size of the value on the wire. A D-Bus boolean, for instance, takes 32 bits and
// needs dbus_bool_t; a C++ bool would be overrun.
template <typename T>
T read_basic(DBusMessageIter* iter) {
  T value{};
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

// What a reader such as read_string gives.
template <typename Read>
using ReadResult = std::invoke_result_t<Read, DBusMessageIter*>;

// Reads the value at `iter` with `read` and moves past it.
template <typename Read>
ReadResult<Read> take(DBusMessageIter* iter, Read read) {
  // The value is read before the step, because the iterator no longer points at it afterwards. A
  // last field can be read without take.
  auto value = read(iter);
  dbus_message_iter_next(iter);
  return value;
}

// Reads the array at `iter`, as far as its elements are of `element_type`.
template <typename Read>
std::vector<ReadResult<Read>> read_array(DBusMessageIter* iter, int element_type, Read read) {
  DBusMessageIter elements;
  dbus_message_iter_recurse(iter, &elements);
  std::vector<ReadResult<Read>> values;
  // At the end of the array the type is DBUS_TYPE_INVALID, which ends the loop; an empty array
  // thus gives an empty vector.
  while (dbus_message_iter_get_arg_type(&elements) == element_type) {
    values.push_back(take(&elements, read));
  }
  return values;
}

// Reads the a{s?} dictionary at `iter`, each value with `read_value`, which
// leaves out a value it cannot read as a string.
template <typename ReadValue>
std::map<std::string, std::string> read_string_dict(DBusMessageIter* iter, ReadValue read_value) {
  DBusMessageIter entries;
  dbus_message_iter_recurse(iter, &entries);
  std::map<std::string, std::string> map;
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter pair;
    dbus_message_iter_recurse(&entries, &pair);
    std::string key = take(&pair, read_string);
    // When a key comes twice the later readable value wins; an unreadable one leaves the earlier
    // entry as it was.
    if (std::optional<std::string> value = read_value(&pair)) map[key] = std::move(*value);
  }
  return map;
}

std::optional<std::string> read_string_value(DBusMessageIter* iter) {
  return read_string(iter);
}

// The string inside the variant at `iter`; nothing when it holds another type.
std::optional<std::string> read_string_variant(DBusMessageIter* iter) {
  DBusMessageIter value;
  dbus_message_iter_recurse(iter, &value);
  if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) return std::nullopt;
  return read_string(&value);
}

// Reads a (so) at `iter`.
ObjectRef read_object(DBusMessageIter* iter) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  ObjectRef object;
  object.bus_name = take(&fields, read_string);
  object.path = read_string(&fields);
  return object;
}

// Reads an au state set (two 32-bit words, low first) at `iter`.
StateBits read_states(DBusMessageIter* iter) {
  DBusMessageIter words;
  dbus_message_iter_recurse(iter, &words);
  StateBits states = 0;
  for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32;
       shift += 32) {
    // Each word is widened before the shift, since moving a 32-bit value by 32 is undefined. The
    // words 0x100 and 0x1 give bits 8 and 32. A missing second word leaves the high half zero, and
    // words beyond the second are ignored.
    states |= static_cast<StateBits>(take(&words, read_basic<dbus_uint32_t>)) << shift;
  }
  return states;
}

std::vector<std::string> read_strings(DBusMessageIter* iter) {
  return read_array(iter, DBUS_TYPE_STRING, read_string);
}

// Reads an (iiii) at `iter`.
Extents read_extents(DBusMessageIter* iter) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  std::int32_t values[4] = {};
  // The four values are taken in wire order, which the initializer below keeps.
  for (std::int32_t& value : values) value = take(&fields, read_basic<dbus_int32_t>);
  return Extents{values[0], values[1], values[2], values[3]};
}

// Reads the fields of one ((so)(so)(so)iiassusau) cache entry.
CacheItem read_cache_item(DBusMessageIter* entry) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(entry, &fields);
  CacheItem item;
  // The order of these reads is the order of the signature: every field must be taken, even an
  // unwanted one, or all later reads would land on the wrong type.
  item.object = take(&fields, read_object);
  take(&fields, read_object);  // the application
  item.parent = take(&fields, read_object);
  item.index_in_parent = take(&fields, read_basic<dbus_int32_t>);
  item.child_count = take(&fields, read_basic<dbus_int32_t>);
  item.interfaces = take(&fields, read_strings);
  item.name = take(&fields, read_string);
  item.role = take(&fields, read_basic<dbus_uint32_t>);
  item.description = take(&fields, read_string);
  item.states = read_states(&fields);
  return item;
}

// One (ua(so)) relation at `iter`: its type and targets.
std::pair<std::uint32_t, std::vector<ObjectRef>> read_relation(DBusMessageIter* iter) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(iter, &fields);
  const std::uint32_t type = take(&fields, read_basic<dbus_uint32_t>);
  return {type, read_array(&fields, DBUS_TYPE_STRUCT, read_object)};
}

// Reads a whole reply with `read` when its signature is exactly `signature`.
template <typename Read>
std::optional<ReadResult<Read>> read_reply(DBusMessage* reply, const char* signature, Read read) {
  // Nullopt means the reply was null, an error or of another shape; an empty or zero result is a
  // real answer.
  DBusMessageIter iter;
  if (!open_reply(reply, signature, &iter)) return std::nullopt;
  return read(&iter);
}

// Reads the value of a Properties.Get reply with `read` when its content has `signature`.
template <typename Read>
std::optional<ReadResult<Read>> read_property(DBusMessage* reply, const char* signature,
                                              Read read) {
  DBusMessageIter inner;
  if (!open_property(reply, signature, &inner)) return std::nullopt;
  return read(&inner);
}

bool append_int32_array(DBusMessageIter* iter, const dbus_int32_t* values, int count) {
  DBusMessageIter array;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "i", &array)) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    ok = dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &values[i]);
  }
  // The close comes before ok in the condition so that it also runs after a failed append; an
  // opened container must not be left open.
  return dbus_message_iter_close_container(iter, &array) && ok;
}

// An empty array still states its element type on the wire, hence the signature argument.
bool append_empty(DBusMessageIter* iter, const char* element_signature) {
  DBusMessageIter array;
  return dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, element_signature, &array) &&
         dbus_message_iter_close_container(iter, &array);
}

bool append_int32(DBusMessageIter* iter, dbus_int32_t value) {
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &value);
}

// The match rule (aiia{ss}iaiiasib): all of `states`, any attributes, roles and interfaces.
bool append_state_rule(DBusMessageIter* iter, StateBits states) {
  DBusMessageIter rule;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &rule)) return false;
  // The reverse of read_states: bits 8 and 33 become the words 0x100 and 0x2. They are sent as
  // signed integers because the rule wants "ai"; the bit pattern stays the same.
  const dbus_int32_t words[2] = {static_cast<dbus_int32_t>(states & 0xffffffffu),
                                 static_cast<dbus_int32_t>(states >> 32)};
  // Roles form a bit set too, and four zero words select none.
  const dbus_int32_t no_roles[4] = {0, 0, 0, 0};
  const dbus_bool_t invert = FALSE;
  // The order of the calls is the order of the fields in the rule, and the first failure skips the
  // rest.
  const bool ok = append_int32_array(&rule, words, 2) && append_int32(&rule, kMatchAll) &&
                  append_empty(&rule, "{ss}") && append_int32(&rule, kMatchAll) &&
                  append_int32_array(&rule, no_roles, 4) && append_int32(&rule, kMatchAll) &&
                  append_empty(&rule, "s") && append_int32(&rule, kMatchAll) &&
                  dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &invert);
  return dbus_message_iter_close_container(iter, &rule) && ok;
}

}  // namespace

bool has_state(StateBits states, unsigned state) {
  // Shifting a 64-bit value by 64 or more is undefined, so such a state counts as not set. With
  // states 0x100, state 8 is set and state 7 is not.
  return state < 64 && (states >> state & 1u) != 0;
}

Message new_property_get(const ObjectRef& object, const char* interface, const char* property) {
  // libdbus wants the address of each value, so a string goes in as a pointer to its char pointer.
  // The values are copied into the message during the call, which lets the parameters go out of
  // scope afterwards.
  return new_method_call_with(object.bus_name, object.path, kPropertiesInterface, "Get",
                              DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property);
}

Message new_property_get_all(const ObjectRef& object, const char* interface) {
  return new_method_call_with(object.bus_name, object.path, kPropertiesInterface, "GetAll",
                              DBUS_TYPE_STRING, &interface);
}

Message new_bool_property_set(const ObjectRef& object, const char* interface, const char* property,
                              bool value) {
  // The first two arguments go in here; the third is a variant, which dbus_message_append_args
  // cannot build, so an iterator adds it after them.
  Message message = new_method_call_with(object.bus_name, object.path, kPropertiesInterface, "Set",
                                         DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property);
  if (!message) return nullptr;
  DBusMessageIter iter;
  DBusMessageIter variant;
  // Appending reads a full dbus_bool_t through the pointer, so the bool is converted first.
  const dbus_bool_t flag = value ? TRUE : FALSE;
  dbus_message_iter_init_append(message.get(), &iter);
  if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "b", &variant)) return nullptr;
  if (!dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag) ||
      !dbus_message_iter_close_container(&iter, &variant)) {
    dbus_message_iter_abandon_container(&iter, &variant);
    return nullptr;
  }
  return message;
}

Message new_accessible_call(const ObjectRef& object, const char* member) {
  return new_method_call(object.bus_name, object.path, kAccessibleInterface, member);
}

Message new_extents_call(const ObjectRef& object, std::uint32_t coord_type) {
  return new_method_call_with(object.bus_name, object.path, kComponentInterface, "GetExtents",
                              DBUS_TYPE_UINT32, &coord_type);
}

// The same coord_type must apply to x and y, as it tells the application which origin they are
// measured from.
Message new_accessible_at_point_call(const ObjectRef& object, std::int32_t x, std::int32_t y,
                                     std::uint32_t coord_type) {
  return new_method_call_with(object.bus_name, object.path, kComponentInterface,
                              "GetAccessibleAtPoint", DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                              DBUS_TYPE_UINT32, &coord_type);
}

Message new_text_call(const ObjectRef& object) {
  const dbus_int32_t start = 0;
  const dbus_int32_t end = -1;  // to the end of the text
  return new_method_call_with(object.bus_name, object.path, kTextInterface, "GetText",
                              DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end);
}

// Asks the application to search its own tree below the object, which saves a request per element.
// The arguments follow GetMatches: rule, sort order, count, traverse. A message that could not be
// completed is dropped and null returned.
Message new_state_matches_call(const ObjectRef& object, StateBits states) {
  Message message =
      new_method_call(object.bus_name, object.path, kCollectionInterface, "GetMatches");
  if (!message) return nullptr;
  DBusMessageIter iter;
  dbus_message_iter_init_append(message.get(), &iter);
  const dbus_uint32_t sort = kSortCanonical;
  const dbus_int32_t count = 0;  // no limit
  const dbus_bool_t traverse = TRUE;
  if (!append_state_rule(&iter, states) ||
      !dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &sort) ||
      !append_int32(&iter, count) ||
      !dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &traverse)) {
    return nullptr;
  }
  return message;
}

std::optional<std::string> read_string_reply(DBusMessage* reply) {
  return read_reply(reply, "s", read_string);
}

std::optional<std::string> read_string_property(DBusMessage* reply) {
  return read_property(reply, "s", read_string);
}

std::optional<bool> read_bool_property(DBusMessage* reply) {
  // The 32-bit flag is compared with zero to make a proper bool.
  return read_property(reply, "b",
                       [](DBusMessageIter* iter) { return read_basic<dbus_bool_t>(iter) != 0; });
}

std::optional<ObjectRef> read_object_reply(DBusMessage* reply) {
  return read_reply(reply, "(so)", read_object);
}

std::optional<ObjectRef> read_object_property(DBusMessage* reply) {
  return read_property(reply, "(so)", read_object);
}

std::optional<std::uint32_t> read_uint32_reply(DBusMessage* reply) {
  return read_reply(reply, "u", read_basic<dbus_uint32_t>);
}

std::optional<std::vector<std::string>> read_string_array_reply(DBusMessage* reply) {
  return read_reply(reply, "as", read_strings);
}

std::optional<std::vector<ObjectRef>> read_object_array_reply(DBusMessage* reply) {
  return read_reply(reply, "a(so)", [](DBusMessageIter* iter) {
    return read_array(iter, DBUS_TYPE_STRUCT, read_object);
  });
}

std::optional<StateBits> read_states_reply(DBusMessage* reply) {
  return read_reply(reply, "au", read_states);
}

std::optional<Extents> read_extents_reply(DBusMessage* reply) {
  return read_reply(reply, "(iiii)", read_extents);
}

std::optional<std::map<std::string, std::string>> read_string_map_reply(DBusMessage* reply) {
  return read_reply(reply, "a{ss}", [](DBusMessageIter* iter) {
    return read_string_dict(iter, read_string_value);
  });
}

// Unlike read_string_map_reply, this takes variants and keeps just those holding a string: a reply
// with Name "OK" and a numeric ChildCount 3 gives a map with Name alone.
std::optional<std::map<std::string, std::string>> read_string_properties(DBusMessage* reply) {
  return read_reply(reply, "a{sv}", [](DBusMessageIter* iter) {
    return read_string_dict(iter, read_string_variant);
  });
}

std::optional<std::vector<CacheItem>> read_cache_items(DBusMessage* reply) {
  // One signature covers all entries, so a cache with a different entry layout is refused as a
  // whole instead of being misread.
  return read_reply(reply, "a((so)(so)(so)iiassusau)", [](DBusMessageIter* iter) {
    return read_array(iter, DBUS_TYPE_STRUCT, read_cache_item);
  });
}

std::optional<std::vector<ObjectRef>> read_relation_targets_reply(DBusMessage* reply,
                                                                  std::uint32_t relation) {
  return read_reply(reply, "a(ua(so))", [relation](DBusMessageIter* iter) {
    std::vector<ObjectRef> targets;
    // The same type may occur more than once and its targets are joined in reply order: with
    // relation 1, the entries (1, [a]), (2, [b]), (1, [c]) give a and c. No match gives an empty
    // vector, not nullopt.
    for (auto& [type, objects] : read_array(iter, DBUS_TYPE_STRUCT, read_relation)) {
      if (type != relation) continue;
      targets.insert(targets.end(), objects.begin(), objects.end());
    }
    return targets;
  });
}

}  // namespace tapdeck::atspi
