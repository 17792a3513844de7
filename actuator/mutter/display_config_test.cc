/*
 * Checks how a display state answer is parsed, using messages built in memory, so neither a bus
 * nor mutter is needed. StateBuilder writes the arguments in the order and with the signatures the
 * parser expects, and the tests vary the modes, the scale and the layout-mode property. The last
 * test covers answers that do not have this shape.
 */
#include "mutter/display_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbus/dbus_handles.h"

namespace tapdeck::mutter {
namespace {

using desktop::dbus::Message;

// Builds an answer shaped like DisplayConfig.GetCurrentState's:
// (u a((ssss)a(siiddada{sv})a{sv}) a(iiduba(ssss)a{sv}) a{sv}).
class StateBuilder {
 public:
  struct Mode {
    int width, height;
    bool current;
  };
  struct Monitor {
    std::string connector;
    std::vector<Mode> modes;
  };
  // Refers to a Monitor by its connector, the key by which the parser joins the two lists.
  struct Logical {
    int x, y;
    double scale;
    std::uint32_t transform;
    std::string connector;
  };

  Message build(const std::vector<Monitor>& monitors, const std::vector<Logical>& logicals,
                std::optional<std::uint32_t> layout_mode) {
    // Never sent: the parser reads the arguments straight from this message.
    Message reply(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    DBusMessageIter iter, array;
    dbus_message_iter_init_append(reply.get(), &iter);
    // The parser only steps over the serial, so its value does not matter.
    std::uint32_t serial = 1;
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &serial);
    // The signature has to match what append_monitor() writes, as libdbus checks the appended
    // values against it.
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "((ssss)a(siiddada{sv})a{sv})",
                                     &array);
    for (const Monitor& monitor : monitors) append_monitor(&array, monitor);
    dbus_message_iter_close_container(&iter, &array);
    // The iterator can be reused because the first array has been closed.
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(iiduba(ssss)a{sv})", &array);
    for (const Logical& logical : logicals) append_logical(&array, logical);
    dbus_message_iter_close_container(&iter, &array);
    // Without a layout mode this writes an empty dictionary, so the argument is present but the
    // property is missing.
    append_dict(&iter, "layout-mode", layout_mode);
    return reply;
  }

 private:
  static void append_string(DBusMessageIter* iter, const std::string& text) {
    // A named pointer is needed because libdbus takes its address; the text itself is copied into
    // the message.
    const char* chars = text.c_str();
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &chars);
  }
  static void append_monitor_id(DBusMessageIter* iter, const std::string& connector) {
    DBusMessageIter monitor_id;
    dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &monitor_id);
    // The parser reads only the connector; the other three strings fill up the (ssss) structure.
    for (const std::string& text :
         {connector, std::string("Vendor"), std::string("Product"), std::string("0x00")}) {
      append_string(&monitor_id, text);
    }
    dbus_message_iter_close_container(iter, &monitor_id);
  }
  // An a{sv} with one entry `key` of type u, or b when `flag` is given.
  static void append_dict(DBusMessageIter* iter, const char* key,
                          std::optional<std::uint32_t> number, bool is_flag = false) {
    DBusMessageIter dict, entry, variant;
    dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Without a number no entry is written, but the empty array still is, which keeps the
    // enclosing signature complete.
    if (number) {
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, is_flag ? "b" : "u", &variant);
      // Converted to libdbus's own boolean type, whose address is what the append call expects.
      dbus_bool_t flag = *number != 0;
      if (is_flag) {
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
      } else {
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &*number);
      }
      // Containers close from the inside out: variant, entry, then the dictionary.
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(iter, &dict);
  }
  static void append_monitor(DBusMessageIter* array, const Monitor& monitor) {
    DBusMessageIter item, modes, mode, scales;
    dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &item);
    append_monitor_id(&item, monitor.connector);
    dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "(siiddada{sv})", &modes);
    for (const Mode& m : monitor.modes) {
      dbus_message_iter_open_container(&modes, DBUS_TYPE_STRUCT, nullptr, &mode);
      // The mode's identifier, such as 2560x1440. The parser takes the size from the two integers
      // that follow and ignores this text.
      append_string(&mode, std::to_string(m.width) + "x" + std::to_string(m.height));
      double refresh = 60, scale = 1;
      dbus_message_iter_append_basic(&mode, DBUS_TYPE_INT32, &m.width);
      dbus_message_iter_append_basic(&mode, DBUS_TYPE_INT32, &m.height);
      dbus_message_iter_append_basic(&mode, DBUS_TYPE_DOUBLE, &refresh);
      dbus_message_iter_append_basic(&mode, DBUS_TYPE_DOUBLE, &scale);
      // One supported scale is enough, since the parser steps over this array as a whole.
      dbus_message_iter_open_container(&mode, DBUS_TYPE_ARRAY, "d", &scales);
      dbus_message_iter_append_basic(&scales, DBUS_TYPE_DOUBLE, &scale);
      dbus_message_iter_close_container(&mode, &scales);
      // A mode that is not current gets no is-current key at all, rather than one set to false, so
      // the parser's handling of a missing key is what the tests exercise.
      append_dict(&mode, "is-current", m.current ? std::optional<std::uint32_t>(1) : std::nullopt,
                  true);
      dbus_message_iter_close_container(&modes, &mode);
    }
    dbus_message_iter_close_container(&item, &modes);
    // The monitor's own properties stay empty, and the key given here is never written.
    append_dict(&item, "is-builtin", std::nullopt);
    dbus_message_iter_close_container(array, &item);
  }
  static void append_logical(DBusMessageIter* array, const Logical& logical) {
    DBusMessageIter item, monitor_ids;
    // Each logical monitor is marked primary; the parser reads the flag only to get past it.
    dbus_bool_t primary = TRUE;
    dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &item);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_INT32, &logical.x);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_INT32, &logical.y);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_DOUBLE, &logical.scale);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_UINT32, &logical.transform);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_BOOLEAN, &primary);
    // Holds exactly one monitor, so mirrored monitors are not covered by these tests.
    dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "(ssss)", &monitor_ids);
    append_monitor_id(&monitor_ids, logical.connector);
    dbus_message_iter_close_container(&item, &monitor_ids);
    append_dict(&item, "unused", std::nullopt);
    dbus_message_iter_close_container(array, &item);
  }
};

TEST(DisplayConfig, ReadsEachLogicalMonitorWithItsCurrentMode) {
  StateBuilder builder;
  // DP-1 has its current mode second, so taking the first one would give 1920 / 2 = 960 instead of
  // 1280. The logical monitors are listed in the opposite order to the monitors, which shows that
  // the result follows the logical list.
  Message reply = builder.build(
      {{"DP-1", {{1920, 1080, false}, {2560, 1440, true}}}, {"Meta-0", {{1280, 1024, true}}}},
      {{0, 0, 1.0, 0, "Meta-0"}, {1280, 0, 2.0, 0, "DP-1"}}, 1);
  auto monitors = parse_current_state(reply.get());
  ASSERT_TRUE(monitors.has_value());
  ASSERT_EQ(monitors->size(), 2u);
  EXPECT_EQ((*monitors)[0].connector, "Meta-0");
  EXPECT_EQ((*monitors)[0].width, 1280);
  EXPECT_EQ((*monitors)[1].connector, "DP-1");
  EXPECT_EQ((*monitors)[1].x, 1280);
  EXPECT_EQ((*monitors)[1].width, 1280);  // logical layout: 2560 pixels at scale 2
  EXPECT_EQ((*monitors)[1].stream_width, 2560);
}

TEST(DisplayConfig, PhysicalLayoutWhenTheModeIsNotLogicalAndNoCurrentModeLeavesItOut) {
  StateBuilder builder;
  // Runs once with the physical mode, 2, and once with no property at all; both have to give the
  // same result.
  for (std::optional<std::uint32_t> mode :
       {std::optional<std::uint32_t>(2), std::optional<std::uint32_t>()}) {
    Message reply = builder.build({{"A", {{2560, 1440, true}}}, {"B", {{800, 600, false}}}},
                                  {{0, 0, 2.0, 0, "A"}, {2560, 0, 1.0, 0, "B"}}, mode);
    auto monitors = parse_current_state(reply.get());
    ASSERT_TRUE(monitors.has_value());
    // B is left out because its only mode is not current, while A is kept: one bad monitor does
    // not spoil the answer.
    ASSERT_EQ(monitors->size(), 1u);
    // The scale of 2 does not shrink the width here, unlike in the logical layout, where 2560
    // would become 1280.
    EXPECT_EQ((*monitors)[0].width, 2560);
  }
}

TEST(DisplayConfig, AnAnswerOfAnotherShapeIsNoAnswer) {
  Message reply(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
  // A string stands where the serial, an unsigned integer, has to come first, so parsing ends at
  // the first argument.
  const char* text = "no";
  dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  EXPECT_EQ(parse_current_state(reply.get()), std::nullopt);
  // A null reply is what a failed call yields, and the parser has to accept it without touching an
  // iterator.
  EXPECT_EQ(parse_current_state(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tapdeck::mutter
