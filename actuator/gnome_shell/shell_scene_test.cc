/*
 * Tests the scene reader and its lookups without a running shell or a bus. Windows described as
 * plain structs are packed into a real D-Bus message by reply_of, read back through
 * read_shell_scene and then queried. Most tests share the scene from desktop(), so changing a
 * rectangle, an id or the stacking there changes what they expect.
 */
#include "gnome_shell/shell_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atspi/bus/dbus.h"

namespace tapdeck {
namespace {

// The defaults describe a shown, opaque, unfocused native window, so a test sets only what it is
// about. The member order serves the brace initialisers and is not the wire order.
struct Window {
  std::uint64_t id;
  std::uint32_t pid;
  const char* title;
  std::int32_t frame[4];
  std::int32_t buffer[4];
  bool minimized = false;
  bool showing = true;
  double opacity = 1;
  std::uint32_t layer = 2;
  bool focused = false;
  std::uint32_t client_type = 0;
};

// Taking the array by reference to exactly four elements makes a rectangle of any other length a
// compile error.
void append_rect(DBusMessageIter* parent, const std::int32_t (&rect)[4]) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(parent, DBUS_TYPE_STRUCT, nullptr, &fields);
  for (dbus_int32_t value : rect) dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &value);
  dbus_message_iter_close_container(parent, &fields);
}

// Must append the fields in the order that read_wire_window expects. The layer and client type sit
// apart on the wire though they share the numbers array, and so do the flags.
void append_window(DBusMessageIter* array, const Window& w) {
  DBusMessageIter f;
  dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &f);
  const dbus_uint64_t id = w.id;
  const dbus_uint32_t numbers[] = {w.pid, w.layer, w.client_type};
  // Widened to dbus_bool_t because libdbus reads four bytes through the pointer it is given.
  const dbus_bool_t flags[] = {w.minimized, w.showing, w.focused};
  dbus_message_iter_append_basic(&f, DBUS_TYPE_UINT64, &id);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_UINT32, &numbers[0]);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_STRING, &w.title);
  append_rect(&f, w.frame);
  append_rect(&f, w.buffer);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_BOOLEAN, &flags[0]);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_BOOLEAN, &flags[1]);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_DOUBLE, &w.opacity);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_UINT32, &numbers[1]);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_BOOLEAN, &flags[2]);
  dbus_message_iter_append_basic(&f, DBUS_TYPE_UINT32, &numbers[2]);
  dbus_message_iter_close_container(array, &f);
}

// A message shaped like the extension's GetWindows reply (top first).
atspi::Message reply_of(const std::vector<Window>& windows) {
  // A signal can be built without a call to answer, and read_shell_scene looks only at the
  // arguments, not at the kind of message.
  atspi::Message message(dbus_message_new_signal(kShellWindowsPath, kShellWindowsInterface, "R"));
  DBusMessageIter args, array;
  dbus_message_iter_init_append(message.get(), &args);
  // The array's element type is spelled out so that an empty list still makes a well-typed array.
  // It has to agree with what append_window writes.
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(tus(iiii)(iiii)bbdubu)", &array);
  for (const Window& window : windows) append_window(&array, window);
  dbus_message_iter_close_container(&args, &array);
  return message;
}

// Two overlapping native windows: a GTK 3 editor on top of a GTK 4 calculator
// (frames and buffers as gnome-shell 43 reports them), a minimized window
// over both and an Xwayland window further down.
ShellScene desktop() {
  // Covers the whole desktop from the top of the stack, so any lookup that forgets to skip hidden
  // windows would find id 9.
  Window minimized{9, 300, "Hidden", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
  minimized.minimized = true;
  minimized.showing = false;
  // The frames span x 100 to 399 here and 300 to 599 for the calculator, both with y 100 to 336,
  // so they overlap at x 300 to 399.
  Window editor{2, 100, "Editor", {100, 100, 300, 237}, {74, 77, 352, 289}};
  editor.focused = true;
  Window calculator{1, 200, "Calculator", {300, 100, 300, 237}, {286, 88, 328, 266}};
  // Shares pid 100 with the editor, so that the lookup by process has two windows to find with
  // another process between them.
  Window xterm{5, 100, "Log", {0, 500, 200, 100}, {0, 500, 200, 100}};
  xterm.client_type = 1;
  atspi::Message message = reply_of({minimized, editor, calculator, xterm});
  std::optional<ShellScene> scene = read_shell_scene(message.get());
  // ASSERT_TRUE cannot be used in a function that returns a value; the empty scene returned on
  // failure keeps the test going.
  EXPECT_TRUE(scene);
  return scene.value_or(ShellScene{});
}

TEST(ShellScene, WindowAtAPointIsTheTopmostShownFrameHoldingIt) {
  const ShellScene scene = desktop();
  struct Case {
    std::int32_t x, y;
    std::optional<std::uint32_t> window;
  } cases[] = {
      {150, 150, 2},             // the editor only (the minimized window is skipped)
      {350, 150, 2},             // both: the editor is on top
      {450, 150, 1},             // the calculator only
      {399, 336, 2},             // the editor's last pixel
      {400, 336, 1},             // one to the right: the calculator
      {450, 337, std::nullopt},  // below both frames
      {80, 90, std::nullopt},    // the editor's shadow is no part of it
      {10, 550, 5},
      {1000, 900, std::nullopt},
  };
  // The last point, (1000, 900), lies only in the minimized window and must therefore find
  // nothing.
  for (const Case& c : cases) {
    const auto found = shell_window_at(scene, c.x, c.y);
    // Reduces the window to its id so that "no window" and "wrong window" go through one
    // comparison; the point is printed to tell the cases apart.
    EXPECT_EQ(found ? std::optional(found->window) : std::nullopt, c.window) << c.x << "," << c.y;
  }
}

TEST(ShellScene, NativeWindowsArePlacedByTheirBufferWithTheShadowsAsFrameExtents) {
  const ShellScene scene = desktop();
  const auto editor = shell_window_at(scene, 150, 150);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title, "Editor");
  EXPECT_EQ(editor->pid, 100u);
  // These four are the buffer's numbers; the frame would give 100, 100, 300 and 237.
  EXPECT_EQ(editor->root_x, 74);
  EXPECT_EQ(editor->root_y, 77);
  EXPECT_EQ(editor->width, 352u);
  EXPECT_EQ(editor->height, 289u);
  EXPECT_TRUE(editor->window_relative);
  const auto shadows = shell_frame_extents(scene, 2);
  ASSERT_TRUE(shadows);
  // Derived from the two rectangles: 100 - 74 on the left, 426 - 400 on the right, 100 - 77 at the
  // top and 366 - 337 at the bottom.
  EXPECT_EQ(shadows->left, 26);
  EXPECT_EQ(shadows->right, 26);
  EXPECT_EQ(shadows->top, 23);
  EXPECT_EQ(shadows->bottom, 29);
  // An Xwayland window reports screen coordinates: no shadows to map.
  EXPECT_FALSE(shell_frame_extents(scene, 5));
  EXPECT_FALSE(shell_window_at(scene, 10, 550)->window_relative);
  // No window has the id 77, which gives the same answer as a window without extents.
  EXPECT_FALSE(shell_frame_extents(scene, 77));
}

// The minimized window is on top but not focused, so the focus must come from the flag and not
// from the stacking.
TEST(ShellScene, FocusAndTheWindowsOfAProcess) {
  const ShellScene scene = desktop();
  ASSERT_TRUE(shell_focused_window(scene));
  EXPECT_EQ(shell_focused_window(scene)->window, 2u);
  const std::vector<atspi::ClientWindow> of_100 = shell_windows_of(scene, 100);
  ASSERT_EQ(of_100.size(), 2u);
  EXPECT_EQ(of_100[0].window, 2u);  // stacking order, top first
  EXPECT_EQ(of_100[1].window, 5u);
  EXPECT_TRUE(shell_windows_of(scene, 4242).empty());
  EXPECT_FALSE(shell_focused_window(ShellScene{}));
}

// All three windows cover the same square and the two that cannot be seen lie on top, so finding
// id 6 shows that both were passed over, each for its own reason.
TEST(ShellScene, TransparentOrOtherWorkspaceWindowsAreNotAtAnyPoint) {
  Window faded{3, 1, "Faded", {0, 0, 100, 100}, {0, 0, 100, 100}};
  faded.opacity = 0;
  Window elsewhere{4, 1, "Elsewhere", {0, 0, 100, 100}, {0, 0, 100, 100}};
  elsewhere.showing = false;
  Window below{6, 1, "Below", {0, 0, 100, 100}, {0, 0, 100, 100}};
  atspi::Message message = reply_of({faded, elsewhere, below});
  const auto scene = read_shell_scene(message.get());
  ASSERT_TRUE(scene);
  EXPECT_EQ(shell_window_at(*scene, 50, 50)->window, 6u);
}

// Keeps two outcomes apart: an empty array is a desktop without windows, while a wrong argument,
// no argument or no message is no scene at all.
TEST(ShellScene, AnythingButTheArrayOfWindowsIsNoScene) {
  atspi::Message empty = reply_of({});
  ASSERT_TRUE(read_shell_scene(empty.get()));
  EXPECT_TRUE(read_shell_scene(empty.get())->windows.empty());
  atspi::Message text(dbus_message_new_signal(kShellWindowsPath, kShellWindowsInterface, "R"));
  const char* value = "windows";
  dbus_message_append_args(text.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
  EXPECT_FALSE(read_shell_scene(text.get()));
  atspi::Message nothing(dbus_message_new_signal(kShellWindowsPath, kShellWindowsInterface, "R"));
  EXPECT_FALSE(read_shell_scene(nothing.get()));
  EXPECT_FALSE(read_shell_scene(nullptr));
}

}  // namespace
}  // namespace tapdeck
