/*
 * Builds D-Bus messages in memory with libdbus and checks that the protocol readers and request
 * builders agree with them, with no bus involved. The small append helpers write one value or
 * container each, and the tests nest them to form replies of a wanted signature, which then go to
 * a reader. Requests go the other way: a builder makes the message and the test takes its header,
 * signature and arguments apart. A container opened on an iterator has to be closed before its
 * parent is written to again, so the open and close calls pair up innermost first.
 */
#include "atspi/bus/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tapdeck::atspi {
namespace {

// A method return made by type alone answers no particular call. That is enough here, since the
// readers are handed the message directly and it is not sent.
Message new_reply() {
  return Message(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
}

// Appends one object reference, a struct of signature (so). libdbus takes the address of the
// value, which for strings and paths is the address of the char pointer, hence &bus and &path. The
// contained signature is null because libdbus works out a struct's from what is appended.
void append_object(DBusMessageIter* iter, const char* bus, const char* path) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &fields);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &bus);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_OBJECT_PATH, &path);
  dbus_message_iter_close_container(iter, &fields);
}

void append_int32(DBusMessageIter* iter, dbus_int32_t value) {
  dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &value);
}

void append_string(DBusMessageIter* iter, const char* text) {
  dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &text);
}

// Appends a state set the way it travels, as an array of two 32-bit words with the low one first.
// State 34 is therefore bit 2 of `high`, as 32 + 2 = 34.
void append_states(DBusMessageIter* iter, dbus_uint32_t low, dbus_uint32_t high) {
  DBusMessageIter words;
  dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "u", &words);
  dbus_message_iter_append_basic(&words, DBUS_TYPE_UINT32, &low);
  dbus_message_iter_append_basic(&words, DBUS_TYPE_UINT32, &high);
  dbus_message_iter_close_container(iter, &words);
}

// The basic arguments of `message`, space-separated; "?" for any other.
std::string arguments_of(DBusMessage* message) {
  std::string text;
  DBusMessageIter iter;
  // The init call returns false for a message without arguments, which gives an empty string.
  if (!dbus_message_iter_init(message, &iter)) return text;
  do {
    if (!text.empty()) text += ' ';
    const int type = dbus_message_iter_get_arg_type(&iter);
    if (type == DBUS_TYPE_STRING) {
      const char* value = nullptr;
      dbus_message_iter_get_basic(&iter, &value);
      text += value;
    } else if (type == DBUS_TYPE_INT32 || type == DBUS_TYPE_UINT32) {
      // Signed and unsigned arguments are both four bytes wide, so one variable receives either.
      // The cast below gives an unsigned value its own reading back before it is printed.
      dbus_int32_t value = 0;
      dbus_message_iter_get_basic(&iter, &value);
      text += type == DBUS_TYPE_INT32 ? std::to_string(value)
                                      : std::to_string(static_cast<dbus_uint32_t>(value));
    } else {
      text += '?';
    }
  } while (dbus_message_iter_next(&iter));
  return text;
}

// The parts that differ between the entries of a test; append_cache_item fills in the rest with
// fixed values.
struct ItemFields {
  const char* path;
  const char* parent;
  dbus_int32_t index;
  dbus_int32_t children;
  const char* name;
  dbus_uint32_t role;
};

// Appends one entry in the field order of the signature with which the caller opened the array,
// ((so)(so)(so)iiassusau). Moving a line here breaks that match, so the signature string and this
// order have to change together.
void append_cache_item(DBusMessageIter* array, const ItemFields& fields) {
  DBusMessageIter item;
  dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &item);
  append_object(&item, ":1.7", fields.path);
  // The second of the three references is the application. CacheItem has no field for it, so the
  // reader has to step over it to reach the parent.
  append_object(&item, ":1.7", "/org/a11y/atspi/accessible/root");
  append_object(&item, ":1.7", fields.parent);
  append_int32(&item, fields.index);
  append_int32(&item, fields.children);
  DBusMessageIter interfaces;
  dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "s", &interfaces);
  append_string(&interfaces, kComponentInterface);
  append_string(&interfaces, kEditableTextInterface);
  dbus_message_iter_close_container(&item, &interfaces);
  append_string(&item, fields.name);
  dbus_message_iter_append_basic(&item, DBUS_TYPE_UINT32, &fields.role);
  append_string(&item, "a tooltip");
  // Sets state 5 in the low word and state 34 (32 + 2) in the high word, so that the test can tell
  // the two words apart.
  append_states(&item, 1u << 5, 1u << 2);
  dbus_message_iter_close_container(array, &item);
}

TEST(AtspiProtocol, ReadsEveryFieldOfTheBulkCache) {
  Message reply = new_reply();
  DBusMessageIter iter, array;
  dbus_message_iter_init_append(reply.get(), &iter);
  // The signature names one element of the array, so it has no leading "a".
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &array);
  append_cache_item(&array, {"/a/1", "/org/a11y/atspi/accessible/root", 0, 2, "OK", 43});
  // The second entry has a name with a non-ASCII letter and quotation marks, which has to come
  // back byte for byte, and a parent that is the first entry.
  append_cache_item(&array, {"/a/2", "/a/1", 1, 0, "Überschrift \"x\"", 29});
  dbus_message_iter_close_container(&iter, &array);

  const std::optional<std::vector<CacheItem>> items = read_cache_items(reply.get());
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  const CacheItem& first = (*items)[0];
  EXPECT_EQ(first.object, (ObjectRef{":1.7", "/a/1"}));
  EXPECT_EQ(first.parent.path, "/org/a11y/atspi/accessible/root");
  EXPECT_EQ(first.index_in_parent, 0);
  EXPECT_EQ(first.child_count, 2);
  EXPECT_EQ(first.interfaces,
            (std::vector<std::string>{kComponentInterface, kEditableTextInterface}));
  EXPECT_EQ(first.name, "OK");
  EXPECT_EQ(first.role, 43u);
  EXPECT_EQ(first.description, "a tooltip");
  // The second word of the state set holds states 32 to 63.
  EXPECT_TRUE(has_state(first.states, 5));
  EXPECT_TRUE(has_state(first.states, 34));
  // Bit 2 is set in the high word only. A reader that swapped the words or did not shift the
  // second one by 32 would report state 2 here.
  EXPECT_FALSE(has_state(first.states, 2));
  EXPECT_EQ((*items)[1].name, "Überschrift \"x\"");
  EXPECT_EQ((*items)[1].index_in_parent, 1);
}

// Hands the same reply, a lone signed integer, to readers that expect something else. Each has to
// compare the argument's type before it reads or descends into it.
TEST(AtspiProtocol, RejectsRepliesOfAnotherShape) {
  Message wrong = new_reply();
  dbus_int32_t number = 5;
  dbus_message_append_args(wrong.get(), DBUS_TYPE_INT32, &number, DBUS_TYPE_INVALID);
  EXPECT_FALSE(read_cache_items(wrong.get()));
  EXPECT_FALSE(read_extents_reply(wrong.get()));
  EXPECT_FALSE(read_string_reply(wrong.get()));
  EXPECT_FALSE(read_object_reply(wrong.get()));
  EXPECT_FALSE(read_states_reply(wrong.get()));
  EXPECT_FALSE(read_string_property(wrong.get()));
  EXPECT_FALSE(read_bool_property(wrong.get()));
  // The value 5 would fit an unsigned integer, but the type on the wire is INT32, so the reader
  // refuses it.
  EXPECT_FALSE(read_uint32_reply(wrong.get()));
  EXPECT_FALSE(read_string_array_reply(wrong.get()));
  EXPECT_FALSE(read_string_map_reply(wrong.get()));
  EXPECT_FALSE(read_string_properties(wrong.get()));
  // A null reply has to be accepted as input too and read as no answer.
  EXPECT_FALSE(read_object_array_reply(nullptr));

  // An error reply carries a string, which is still no answer.
  Message error(dbus_message_new(DBUS_MESSAGE_TYPE_ERROR));
  dbus_message_set_error_name(error.get(), "org.freedesktop.DBus.Error.UnknownMethod");
  const char* text = "no such method";
  dbus_message_append_args(error.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  // The body has just the shape this reader wants, so only the message type can make it refuse.
  EXPECT_FALSE(read_string_reply(error.get()));
}

TEST(AtspiProtocol, ReadsStringArrays) {
  Message reply = new_reply();
  DBusMessageIter iter, items;
  dbus_message_iter_init_append(reply.get(), &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &items);
  // The empty string stands in the middle to show that it is kept as an element and neither
  // dropped nor taken for the end of the list.
  for (const char* text : {kAccessibleInterface, "", kTextInterface}) append_string(&items, text);
  dbus_message_iter_close_container(&iter, &items);
  EXPECT_EQ(read_string_array_reply(reply.get()),
            (std::vector<std::string>{kAccessibleInterface, "", kTextInterface}));
}

// The reader passes kNotPlaced through as an ordinary number. Turning it into "no frame" is left
// to ElementRecord::read_frame, so the reply itself must still count as read.
TEST(AtspiProtocol, ReadsExtentsIncludingTheNotPlacedValue) {
  Message reply = new_reply();
  DBusMessageIter iter, fields;
  dbus_message_iter_init_append(reply.get(), &iter);
  // Extents arrive as one struct of four integers, not as four separate arguments.
  dbus_message_iter_open_container(&iter, DBUS_TYPE_STRUCT, nullptr, &fields);
  for (dbus_int32_t value : {kNotPlaced, -20, 1, 1}) append_int32(&fields, value);
  dbus_message_iter_close_container(&iter, &fields);

  const std::optional<Extents> extents = read_extents_reply(reply.get());
  ASSERT_TRUE(extents);
  EXPECT_EQ(extents->x, kNotPlaced);
  EXPECT_EQ(extents->y, -20);
  EXPECT_EQ(extents->width, 1);
}

// A property value comes wrapped in a variant, so the readers have to open it and then check the
// type inside.
TEST(AtspiProtocol, ReadsPropertiesInsideTheirVariant) {
  Message name = new_reply();
  DBusMessageIter iter, variant;
  dbus_message_iter_init_append(name.get(), &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "s", &variant);
  append_string(&variant, "Save");
  dbus_message_iter_close_container(&iter, &variant);
  EXPECT_EQ(read_string_property(name.get()), "Save");
  // The variant opens, but it holds a string and not an (so) struct, so the object reader has to
  // refuse it.
  EXPECT_FALSE(read_object_property(name.get()));

  Message parent = new_reply();
  dbus_message_iter_init_append(parent.get(), &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "(so)", &variant);
  append_object(&variant, ":1.3", "/org/a11y/atspi/null");
  dbus_message_iter_close_container(&iter, &variant);
  const std::optional<ObjectRef> object = read_object_property(parent.get());
  // The null reference is a successful read: the optional holds a value, and is_null() tells from
  // the path alone that it points nowhere, although a bus name is present.
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->is_null());
}

TEST(AtspiProtocol, SetsAndReadsBooleanProperties) {
  Message set = new_bool_property_set(ObjectRef{":1.2", "/org/a11y/bus"}, "org.a11y.Status",
                                      "IsEnabled", true);
  ASSERT_TRUE(set);
  DBusMessageIter iter, variant;
  dbus_message_iter_init(set.get(), &iter);
  // The arguments of Set are the interface, the property name and the variant, so two steps lead
  // to the third.
  dbus_message_iter_next(&iter);
  dbus_message_iter_next(&iter);
  dbus_message_iter_recurse(&iter, &variant);
  // libdbus reads and writes booleans as the four-byte dbus_bool_t, so a C++ bool must not be
  // passed by address.
  dbus_bool_t flag = FALSE;
  // This stops the test before the read below, which would store a value of another type into
  // `flag`.
  ASSERT_EQ(dbus_message_iter_get_arg_type(&variant), DBUS_TYPE_BOOLEAN);
  dbus_message_iter_get_basic(&variant, &flag);
  EXPECT_TRUE(flag);

  for (const bool value : {false, true}) {
    Message reply = new_reply();
    const dbus_bool_t stored = value ? TRUE : FALSE;
    dbus_message_iter_init_append(reply.get(), &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &stored);
    dbus_message_iter_close_container(&iter, &variant);
    // Comparing the optional with a bool also checks that it holds a value: an empty optional
    // equals neither true nor false, so a failed read is not mistaken for false.
    EXPECT_EQ(read_bool_property(reply.get()), value);
    EXPECT_FALSE(read_string_property(reply.get()));
  }
}

TEST(AtspiProtocol, ReadsStringMapsAndStringProperties) {
  Message attributes = new_reply();
  DBusMessageIter iter, entries, pair;
  dbus_message_iter_init_append(attributes.get(), &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{ss}", &entries);
  // Maps are arrays of dict entries. Like a struct, an entry is opened without a signature, and it
  // takes exactly one key and one value.
  dbus_message_iter_open_container(&entries, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
  append_string(&pair, "placeholder-text");
  append_string(&pair, "Search");
  dbus_message_iter_close_container(&entries, &pair);
  dbus_message_iter_close_container(&iter, &entries);
  const auto map = read_string_map_reply(attributes.get());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("placeholder-text"), "Search");

  Message properties = new_reply();
  DBusMessageIter variant;
  dbus_message_iter_init_append(properties.get(), &iter);
  // In a GetAll reply each value is a variant, so entries of different types can share the map:
  // here a string and an integer.
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &entries);
  dbus_message_iter_open_container(&entries, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
  append_string(&pair, "ToolkitName");
  dbus_message_iter_open_container(&pair, DBUS_TYPE_VARIANT, "s", &variant);
  append_string(&variant, "GTK");
  dbus_message_iter_close_container(&pair, &variant);
  dbus_message_iter_close_container(&entries, &pair);
  dbus_message_iter_open_container(&entries, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
  append_string(&pair, "Id");
  dbus_message_iter_open_container(&pair, DBUS_TYPE_VARIANT, "i", &variant);
  append_int32(&variant, 4);
  dbus_message_iter_close_container(&pair, &variant);
  dbus_message_iter_close_container(&entries, &pair);
  dbus_message_iter_close_container(&iter, &entries);
  const auto strings = read_string_properties(properties.get());
  ASSERT_TRUE(strings);
  // A member that is not a string is skipped and does not fail the whole reply, so "Id" is absent
  // while "ToolkitName" is still read.
  EXPECT_EQ(strings->size(), 1u);  // the number is left out
  EXPECT_EQ(strings->at("ToolkitName"), "GTK");
}

TEST(AtspiProtocol, BuildsRequestsWithTheProtocolsSignatures) {
  const ObjectRef object{":1.7", "/org/a11y/atspi/accessible/5"};
  // One request and what it should look like: the member name, the full argument signature and,
  // where it can be written as text, the argument values.
  struct Case {
    Message message;
    const char* member;
    const char* signature;
    const char* arguments;  // null: not only basic arguments
  };
  // The expected texts follow the argument order, so "10 -4 1" is x, y and then kCoordWindow. "0
  // -1" asks for the text from the first character to the end. Requests with a struct or a variant
  // have null there and are checked by signature alone.
  Case cases[] = {
      {new_extents_call(object, kCoordScreen), "GetExtents", "u", "0"},
      {new_accessible_at_point_call(object, 10, -4, kCoordWindow), "GetAccessibleAtPoint", "iiu",
       "10 -4 1"},
      {new_text_call(object), "GetText", "ii", "0 -1"},
      {new_property_get(object, kAccessibleInterface, "Name"), "Get", "ss",
       "org.a11y.atspi.Accessible Name"},
      {new_property_get_all(object, kApplicationInterface), "GetAll", "s",
       "org.a11y.atspi.Application"},
      {new_state_matches_call(object, StateBits{1} << 12), "GetMatches", "(aiia{ss}iaiiasib)uib",
       nullptr},
      {new_bool_property_set(object, "org.a11y.Status", "IsEnabled", true), "Set", "ssv", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.message) << c.member;
    EXPECT_STREQ(dbus_message_get_member(c.message.get()), c.member);
    EXPECT_STREQ(dbus_message_get_signature(c.message.get()), c.signature) << c.member;
    // Destination and path must both come from the ObjectRef, since together they address the
    // element.
    EXPECT_STREQ(dbus_message_get_destination(c.message.get()), ":1.7");
    EXPECT_STREQ(dbus_message_get_path(c.message.get()), object.path.c_str());
    if (c.arguments != nullptr) {
      EXPECT_EQ(arguments_of(c.message.get()), c.arguments) << c.member;
    }
  }
}

// Names come from applications; a malformed one must fail, not abort in libdbus.
TEST(AtspiProtocol, RefusesMalformedNamesInsteadOfAborting) {
  // The three cases are an empty bus name, a path without its leading slash and a path with an
  // empty element between two slashes. The builder has to check them before it calls libdbus, and
  // the returned Message then tests false.
  EXPECT_FALSE(new_extents_call(ObjectRef{"", "/a"}, kCoordScreen));
  EXPECT_FALSE(new_extents_call(ObjectRef{":1.7", "no/slash"}, kCoordScreen));
  EXPECT_FALSE(new_extents_call(ObjectRef{":1.7", "/a//b"}, kCoordScreen));
}

}  // namespace
}  // namespace tapdeck::atspi
