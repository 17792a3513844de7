/*
 * Checks how the extension's replies are decoded and what paneprobe then reports for the windows
 * in them. The helpers build real libdbus messages in memory, so no bus or running shell is
 * needed: reply_of opens the array, append_window writes one struct into it and append_rect the
 * two rectangles inside. The first two tests feed such messages to read_shell_windows; the last
 * skips the bus format and passes altered windows through describe_shell_window and window_state.
 * gtk_window is the common starting point, a plain visible window that each case changes.
 */
#include "gnome_shell/shell_windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "gnome_shell/dbus_handles.h"
#include "paneprobe.h"

namespace paneprobe {
namespace {

// A message shaped like the extension's reply (a signal: libdbus builds
// method returns only for a call, and the arguments read alike).
DBusMessage* new_reply() {
  // The caller owns the returned reference; the tests hand it to a DbusMessage.
  return dbus_message_new_signal(kShellWindowsPath, kShellWindowsInterface, "Reply");
}

// The four values go out in the order x, y, width, height, as (iiii) expects. WindowBounds holds
// doubles, so a fraction would be cut off here; the test rectangles use whole numbers.
void append_rect(DBusMessageIter* parent, const WindowBounds& rect) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(parent, DBUS_TYPE_STRUCT, nullptr, &fields);
  for (double value : {rect.x, rect.y, rect.width, rect.height}) {
    const dbus_int32_t number = static_cast<dbus_int32_t>(value);
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &number);
  }
  dbus_message_iter_close_container(parent, &fields);
}

// Fields must be appended in the order of the signature given in reply_of, since libdbus checks
// each one against the open array's element type. The two arrays group values by type, not by
// position: layer is numbers[1] yet follows the opacity.
void append_window(DBusMessageIter* array, const ShellWindow& window) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &fields);
  const dbus_uint64_t id = window.id;
  const dbus_uint32_t numbers[] = {window.pid, window.layer, window.client_type};
  // dbus_bool_t is a 32-bit type; passing the address of a C++ bool would make libdbus read past
  // it.
  const dbus_bool_t flags[] = {window.minimized, window.showing, window.focused};
  const char* title = window.title.c_str();
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT64, &id);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[0]);
  // For strings libdbus takes the address of the char pointer, not the pointer itself.
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &title);
  append_rect(&fields, window.frame);
  append_rect(&fields, window.buffer);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[0]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[1]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_DOUBLE, &window.opacity);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[1]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[2]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[2]);
  dbus_message_iter_close_container(array, &fields);
}

DBusMessage* reply_of(const std::vector<ShellWindow>& windows) {
  DBusMessage* message = new_reply();
  DBusMessageIter args, array;
  dbus_message_iter_init_append(message, &args);
  // The element signature is spelled out so that an array without windows still carries its type,
  // which the empty-reply test relies on.
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(tus(iiii)(iiii)bbdubu)", &array);
  for (const ShellWindow& window : windows) append_window(&array, window);
  dbus_message_iter_close_container(&args, &array);
  return message;
}

// The buffer surrounds the frame by the shadows: 38 - 12 = 26 on the left, 45 - 22 = 23 on top,
// 364 - 338 = 26 on the right and 311 - 282 = 29 below. Mixing up the two rectangles therefore
// changes every number. Layer and opacity keep their defaults, normal and opaque.
ShellWindow gtk_window() {
  ShellWindow window;
  window.id = 7;
  window.pid = 4321;
  window.title = "Notes";
  window.frame = {38, 45, 300, 237};
  window.buffer = {12, 22, 352, 289};
  window.showing = true;
  window.focused = true;
  return window;
}

TEST(ShellWindows, ReadsEveryMemberOfEveryWindow) {
  ShellWindow second = gtk_window();
  // This is 2 to the power 32: a reader that kept 32 bits would return 0.
  second.id = 4294967296u;  // ids are 64-bit on the bus
  second.minimized = true;
  second.showing = false;
  second.opacity = 0.5;
  second.layer = 4;
  second.client_type = 1;
  DbusMessage message(reply_of({gtk_window(), second}));
  const auto windows = read_shell_windows(message.get());
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 2u);
  const ShellWindow& first = (*windows)[0];
  EXPECT_EQ(first.id, 7u);
  EXPECT_EQ(first.pid, 4321u);
  EXPECT_EQ(first.title, "Notes");
  EXPECT_EQ(first.frame.y, 45);
  EXPECT_EQ(first.buffer.width, 352);
  EXPECT_TRUE(first.showing && first.focused && !first.minimized);
  const ShellWindow& read = (*windows)[1];
  EXPECT_EQ(read.id, 4294967296u);
  EXPECT_TRUE(read.minimized);
  EXPECT_DOUBLE_EQ(read.opacity, 0.5);
  EXPECT_EQ(read.layer, 4u);
  EXPECT_EQ(read.client_type, 1u);
}

// Two results must stay apart: an engaged but empty list says the extension knows no such window,
// while no value says the message was not a reply of the expected shape.
TEST(ShellWindows, AnEmptyArrayIsNoWindowAndOtherShapesAreNoReply) {
  DbusMessage empty(reply_of({}));
  const auto none = read_shell_windows(empty.get());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  DbusMessage no_args(new_reply());
  EXPECT_FALSE(read_shell_windows(no_args.get()));
  DbusMessage wrong(new_reply());
  const char* text = "not windows";
  dbus_message_append_args(wrong.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  EXPECT_FALSE(read_shell_windows(wrong.get()));
  // An array of structs whose first two fields are right but which then ends, so checking the
  // outer type or the leading fields alone is not enough.
  DbusMessage short_struct(new_reply());
  DBusMessageIter args, array, fields;
  dbus_message_iter_init_append(short_struct.get(), &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(tu)", &array);
  dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &fields);
  const dbus_uint64_t id = 1;
  const dbus_uint32_t pid = 2;
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT64, &id);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &pid);
  dbus_message_iter_close_container(&array, &fields);
  dbus_message_iter_close_container(&args, &array);
  EXPECT_FALSE(read_shell_windows(short_struct.get()));
  EXPECT_FALSE(read_shell_windows(nullptr));
}

// The shell's facts through paneprobe's own rules: the frame (not the buffer
// with its shadows) is reported; minimized, other workspaces, transparent
// windows and every layer but the normal one are not visible.
TEST(ShellWindows, FoundAndVisibleFollowTheShellsFacts) {
  // The layers are raw values with normal at 2, so 4, 0, 1 and 7 stand for 2, -2, -1 and 5 counted
  // from normal. Opacity 0.02 still counts as visible, while 0 does not. A frame one pixel high is
  // not even found.
  struct Case {
    const char* name;
    void (*change)(ShellWindow&);
    bool found;
    bool visible;
  } cases[] = {
      {"shown", [](ShellWindow&) {}, true, true},
      {"minimized", [](ShellWindow& w) { w.minimized = true; }, true, false},
      {"other workspace", [](ShellWindow& w) { w.showing = false; }, true, false},
      {"transparent", [](ShellWindow& w) { w.opacity = 0; }, true, false},
      {"nearly transparent", [](ShellWindow& w) { w.opacity = 0.02; }, true, true},
      {"always on top", [](ShellWindow& w) { w.layer = 4; }, true, false},
      {"desktop", [](ShellWindow& w) { w.layer = 0; }, true, false},
      {"bottom", [](ShellWindow& w) { w.layer = 1; }, true, false},
      {"popup", [](ShellWindow& w) { w.layer = 7; }, true, false},
      {"one pixel high", [](ShellWindow& w) { w.frame.height = 1; }, false, false},
  };
  for (const Case& c : cases) {
    ShellWindow window = gtk_window();
    c.change(window);
    const WindowState state = window_state(describe_shell_window(window));
    EXPECT_EQ(state.found, c.found) << c.name;
    EXPECT_EQ(state.visible, c.visible) << c.name;
    // Checked for the case that is not found too: its state still carries the frame, with height
    // 1.
    EXPECT_EQ(state.x, window.frame.x) << c.name;
    EXPECT_EQ(state.height, window.frame.height) << c.name;
  }
}

}  // namespace
}  // namespace paneprobe
