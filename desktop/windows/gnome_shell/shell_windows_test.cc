/*
 * Tests the reading of shell replies and the choices made from them, without a shell or a bus. The
 * helpers build real libdbus messages from ShellWindow values, so what the tests read back has
 * gone through the wire format. gtk_window gives a single window for tests of fields and
 * arithmetic, and desktop_windows a small overlapping scene for tests of pointing, focus and
 * process. ListedWindows wraps such a scene to reach the questions WindowSource answers from a
 * list.
 */
#include "windows/gnome_shell/shell_windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbus/dbus_handles.h"

namespace desktop {
namespace {

// Messages shaped like the extension's replies (a signal: libdbus builds
// method returns only for a call, and the arguments read alike).

dbus::Message new_shell_reply() {
  return dbus::Message(dbus_message_new_signal(kShellWindowsPath, kShellWindowsInterface, "Reply"));
}

void append_rect(DBusMessageIter* parent, const ScreenRect& rect) {
  DBusMessageIter fields;
  // A struct takes no signature of its own here, hence nullptr; only arrays and variants need one.
  dbus_message_iter_open_container(parent, DBUS_TYPE_STRUCT, nullptr, &fields);
  // The loop variable is a copy with an address, which append_basic needs, and it has the 32-bit
  // type the wire expects.
  for (dbus_int32_t value : {rect.x, rect.y, rect.width, rect.height}) {
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &value);
  }
  dbus_message_iter_close_container(parent, &fields);
}

// Appends the fields in the order read_window takes them; the two must change together.
// `with_app_id` must agree with the signature the array was opened with, since libdbus holds
// elements to it.
void append_window(DBusMessageIter* array, const ShellWindow& window, bool with_app_id) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(array, DBUS_TYPE_STRUCT, nullptr, &fields);
  const dbus_uint64_t id = window.id;
  const dbus_uint32_t numbers[] = {window.pid, window.layer, window.client_type};
  // Widened to dbus_bool_t, because append_basic reads 32 bits for a boolean and a plain bool has
  // fewer.
  const dbus_bool_t flags[] = {window.minimized, window.showing, window.focused};
  // For strings append_basic wants the address of a char pointer, so the pointer needs a variable
  // of its own.
  const char* title = window.title.c_str();
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT64, &id);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[0]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &title);
  append_rect(&fields, window.frame);
  append_rect(&fields, window.buffer);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[0]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[1]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_DOUBLE, &window.opacity);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[1]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &flags[2]);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &numbers[2]);
  const char* app_id = window.app_id.c_str();
  if (with_app_id) dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &app_id);
  dbus_message_iter_close_container(array, &fields);
}

// `with_app_id` false: the reply of an extension older than the tools.
dbus::Message shell_reply_of(const std::vector<ShellWindow>& windows, bool with_app_id = true) {
  dbus::Message message = new_shell_reply();
  DBusMessageIter args, array;
  dbus_message_iter_init_append(message.get(), &args);
  // The element signature is fixed when the array is opened, so even an empty list carries its
  // type. The older form only lacks the final `s`.
  const char* signature = with_app_id ? "(tus(iiii)(iiii)bbdubus)" : "(tus(iiii)(iiii)bbdubu)";
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, signature, &array);
  for (const ShellWindow& window : windows) append_window(&array, window, with_app_id);
  dbus_message_iter_close_container(&args, &array);
  return message;
}

// A focused native window whose buffer reaches beyond its frame by 26 left, 26 right, 23 above and
// 29 below. Layer and client type keep their defaults, normal and Wayland; tests change just the
// members they are about.
ShellWindow gtk_window() {
  ShellWindow window;
  window.id = 7;
  window.pid = 4321;
  window.title = "Notes";
  window.app_id = "org.example.Notes";
  window.frame = {38, 45, 300, 237};
  window.buffer = {12, 22, 352, 289};
  window.showing = true;
  window.focused = true;
  return window;
}

TEST(ShellWindows, ReadsEveryMemberOfEveryWindow) {
  // The second window differs from the first in nearly every flag and number, so fields read in
  // the wrong order, or an iterator left inside the first struct, would show up.
  ShellWindow second = gtk_window();
  second.id = 4294967296u;  // ids are 64-bit on the bus
  second.minimized = true;
  second.showing = false;
  second.opacity = 0.5;
  second.layer = 4;
  second.client_type = 1;
  dbus::Message message = shell_reply_of({gtk_window(), second});
  const auto windows = read_shell_windows(message.get());
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 2u);
  const ShellWindow& first = (*windows)[0];
  EXPECT_EQ(first.id, 7u);
  EXPECT_EQ(first.pid, 4321u);
  EXPECT_EQ(first.title, "Notes");
  EXPECT_EQ(first.app_id, "org.example.Notes");
  EXPECT_EQ(shell_window_facts(first).app_id, "org.example.Notes");
  EXPECT_EQ(first.frame.y, 45);
  EXPECT_EQ(first.buffer.width, 352);
  // Three booleans of the same wire type: a swap of them passes the type checks, and only the
  // values can tell.
  EXPECT_TRUE(first.showing && first.focused && !first.minimized);
  const ShellWindow& read = (*windows)[1];
  EXPECT_EQ(read.id, 4294967296u);
  EXPECT_TRUE(read.minimized);
  EXPECT_DOUBLE_EQ(read.opacity, 0.5);
  EXPECT_EQ(read.layer, 4u);
  EXPECT_EQ(read.client_type, 1u);
}

TEST(ShellWindows, AnOlderExtensionsWindowsHaveNoApplicationId) {
  dbus::Message message = shell_reply_of({gtk_window()}, false);
  const auto windows = read_shell_windows(message.get());
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 1u);
  // The title is checked too, to show that the shorter struct was read and not merely accepted.
  EXPECT_EQ((*windows)[0].title, "Notes");
  EXPECT_EQ((*windows)[0].app_id, "");
}

// Keeps apart two answers a caller must not confuse: a shell with no windows, and a message that
// is no window list.
TEST(ShellWindows, AnEmptyArrayIsNoWindowAndOtherShapesAreNoReply) {
  dbus::Message empty = shell_reply_of({});
  const auto none = read_shell_windows(empty.get());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  dbus::Message no_args = new_shell_reply();
  EXPECT_FALSE(read_shell_windows(no_args.get()));
  dbus::Message wrong = new_shell_reply();
  const char* text = "not windows";
  dbus_message_append_args(wrong.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  EXPECT_FALSE(read_shell_windows(wrong.get()));
  // The struct ends after the pid, so reading the title meets the end and the whole reply is
  // refused. Only the application id may be absent.
  dbus::Message short_struct = new_shell_reply();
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

// Numbers no extension sends, as the fuzz target found them: held to 32 bits,
// not wrapped.
TEST(ShellWindows, NumbersAtTheEdgesAreHeldNotWrapped) {
  // Layer 4294967295-2 is held to 2147483647. The left inset is 1+2147483647=2147483648, one too
  // many, and is held as well. On the right the outer edge is -2147483647+2147483647=0 and the
  // inner one 1+10=11, so -11 fits and stays exact.
  ShellWindow window = gtk_window();
  window.layer = 0xffffffffu;
  window.frame = ScreenRect{1, 0, 10, 10};
  window.buffer = ScreenRect{-2147483647, 0, 2147483647, 10};
  const WindowFacts facts = shell_window_facts(window);
  EXPECT_EQ(facts.layer, 2147483647);
  ASSERT_TRUE(facts.shadows);
  EXPECT_EQ(facts.shadows->left, 2147483647);
  EXPECT_EQ(facts.shadows->right, -11);
}

TEST(ShellWindows, TheFactsOfAWindowAsTheShellTellsThem) {
  ShellWindow window = gtk_window();
  window.opacity = 0.5;
  window.layer = 4;
  const WindowFacts facts = shell_window_facts(window);
  EXPECT_EQ(facts.id, 7u);
  EXPECT_EQ(facts.pid, 4321u);
  EXPECT_EQ(facts.title, "Notes");
  ASSERT_TRUE(facts.frame);
  EXPECT_EQ(facts.frame->x, 38);
  EXPECT_EQ(facts.frame->height, 237);
  EXPECT_EQ(facts.shown, true);
  EXPECT_EQ(facts.minimized, false);
  EXPECT_EQ(facts.opacity, 0.5);
  EXPECT_EQ(facts.layer, 2) << "counted from the normal layer";
  EXPECT_TRUE(facts.focused);
  // The shell's struct carries no X11 window id, so the fact keeps its zero.
  EXPECT_EQ(facts.x11_id, 0u);

  struct Case {
    const char* name;
    bool minimized, showing;
    bool shown;
  } cases[] = {
      {"shown", false, true, true},
      {"minimized", true, false, false},
      {"other workspace", false, false, false},
      {"minimized but said to show", true, true, false},
  };
  // The last case matters most: minimized wins even when the shell still says the window is
  // showing.
  for (const Case& c : cases) {
    window.minimized = c.minimized;
    window.showing = c.showing;
    EXPECT_EQ(shell_window_facts(window).shown, c.shown) << c.name;
  }
}

// Two overlapping native windows: a GTK 3 editor on top of a GTK 4 calculator
// (frames and buffers as gnome-shell 43 reports them), a minimized window
// over both and an Xwayland window further down.
std::vector<WindowFacts> desktop_windows() {
  // The braces fill id, pid, title, frame and buffer in declaration order; the rest keep their
  // defaults, so `showing` is false until set. This window is listed first and covers the others,
  // so a search that ignored the minimized state would find it at nearly every point.
  ShellWindow minimized{9, 300, "Hidden", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}};
  minimized.minimized = true;
  ShellWindow editor{2, 100, "Editor", {100, 100, 300, 237}, {74, 77, 352, 289}};
  editor.showing = true;
  editor.focused = true;
  ShellWindow calculator{1, 200, "Calculator", {300, 100, 300, 237}, {286, 88, 328, 266}};
  calculator.showing = true;
  ShellWindow xterm{5, 100, "Log", {0, 500, 200, 100}, {0, 500, 200, 100}};
  xterm.showing = true;
  xterm.client_type = 1;
  // The list order is the stacking order, top first. Sending it through a message makes the scene
  // tests cover the reader as well.
  dbus::Message message = shell_reply_of({minimized, editor, calculator, xterm});
  std::vector<WindowFacts> windows;
  for (const ShellWindow& window :
       read_shell_windows(message.get()).value_or(std::vector<ShellWindow>{})) {
    windows.push_back(shell_window_facts(window));
  }
  // A reply that could not be read becomes an empty list above, and this count reports it.
  EXPECT_EQ(windows.size(), 4u);
  return windows;
}

// A source listing the windows of a reply, for the questions every source
// answers from its list.
class ListedWindows : public WindowSource {
 public:
  explicit ListedWindows(std::vector<WindowFacts> windows) : windows_(std::move(windows)) {}
  std::vector<WindowFacts> windows() override { return windows_; }
  // Gives nothing for any id, since the tests here ask only questions answered from the list.
  std::optional<WindowFacts> window(std::uint32_t) override { return std::nullopt; }

 private:
  std::vector<WindowFacts> windows_;
};

TEST(ShellWindows, WindowAtAPointIsTheTopmostShownFrameHoldingIt) {
  // Frames end before x+width and y+height. The editor covers x 100 to 399 and the calculator x
  // 300 to 599, both y 100 to 336, so they share x 300 to 399. The point (80, 90) lies in the
  // editor's buffer, which starts at (74, 77), but not in its frame.
  const std::vector<WindowFacts> windows = desktop_windows();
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
  for (const Case& c : cases) {
    const auto found = shell_window_at(windows, c.x, c.y);
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.window) << c.x << "," << c.y;
  }
}

TEST(ShellWindows, NativeWindowsArePlacedByTheirBufferWithTheShadowsBetween) {
  const std::vector<WindowFacts> windows = desktop_windows();
  const auto editor = shell_window_at(windows, 150, 150);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title, "Editor");
  EXPECT_EQ(editor->pid, 100u);
  EXPECT_EQ(editor->content.x, 74);
  EXPECT_EQ(editor->content.y, 77);
  EXPECT_EQ(editor->content.width, 352);
  EXPECT_EQ(editor->content.height, 289);
  EXPECT_TRUE(editor->content_relative);
  ASSERT_TRUE(editor->shadows);
  // From frame {100, 100, 300, 237} in buffer {74, 77, 352, 289}: left 100-74, right 426-400, top
  // 100-77, bottom 366-337.
  EXPECT_EQ(editor->shadows->left, 26);
  EXPECT_EQ(editor->shadows->right, 26);
  EXPECT_EQ(editor->shadows->top, 23);
  EXPECT_EQ(editor->shadows->bottom, 29);
  // An Xwayland window reports screen coordinates: no shadows to map.
  const auto log = shell_window_at(windows, 10, 550);
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->content_relative);
  EXPECT_FALSE(log->shadows);
}

TEST(ShellWindows, FocusAndTheWindowsOfAProcess) {
  // The editor and the Xwayland log share process 100, with the calculator of process 200 stacked
  // between them, so the filter must skip a window and still keep the order.
  ListedWindows desktop(desktop_windows());
  ASSERT_TRUE(desktop.focused_window());
  EXPECT_EQ(desktop.focused_window()->id, 2u);
  const std::vector<WindowFacts> of_100 = desktop.windows_of(100);
  ASSERT_EQ(of_100.size(), 2u);
  EXPECT_EQ(of_100[0].id, 2u);  // stacking order, top first
  EXPECT_EQ(of_100[1].id, 5u);
  EXPECT_TRUE(desktop.windows_of(4242).empty());
  EXPECT_FALSE(ListedWindows({}).focused_window());
}

TEST(ShellWindows, TransparentOrOtherWorkspaceWindowsAreNotAtAnyPoint) {
  // Three windows fill the same square. The top one is shown but has opacity 0, the next keeps
  // `showing` false, so the point falls through to the third.
  ShellWindow faded{3, 1, "Faded", {0, 0, 100, 100}, {0, 0, 100, 100}};
  faded.showing = true;
  faded.opacity = 0;
  ShellWindow elsewhere{4, 1, "Elsewhere", {0, 0, 100, 100}, {0, 0, 100, 100}};
  ShellWindow below{6, 1, "Below", {0, 0, 100, 100}, {0, 0, 100, 100}};
  below.showing = true;
  const std::vector<WindowFacts> windows = {
      shell_window_facts(faded), shell_window_facts(elsewhere), shell_window_facts(below)};
  const auto found = shell_window_at(windows, 50, 50);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, 6u);
}

}  // namespace
}  // namespace desktop
