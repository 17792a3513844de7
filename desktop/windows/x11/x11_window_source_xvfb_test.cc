// Runs against a real, otherwise idle X server (a private Xvfb without a
// window manager): the windows are made here, over a connection of the
// test's own, and stand in for what a window manager and its clients set.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows/x11/x11_stacking.h"
#include "windows/x11/x11_window_source.h"
#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

// Works with two connections: the fixture's own creates windows and sets properties, and source_
// opens another to observe them. The server keeps order only within one connection, so the helpers
// that change something end with sync(); a test that calls XCB directly has to sync before it
// queries source_.
class XvfbWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    int screen = 0;
    // XCB returns a connection object even when connecting fails, so the error state is checked
    // rather than the pointer.
    connection_.reset(xcb_connect(nullptr, &screen));
    ASSERT_FALSE(xcb_connection_has_error(connection_.get())) << "needs an X server in DISPLAY";
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
  }
  void TearDown() override {
    // Root properties are not tied to a test's windows and would carry over to the next test: a
    // leftover _NET_ACTIVE_WINDOW would override the input focus there.
    for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING", "AT_SPI_BUS"}) {
      xcb_delete_property(connection_.get(), root_, atom(name));
    }
    // A window that the test already destroyed only causes an unchecked error here, which does not
    // stop the cleanup.
    for (xcb_window_t window : made_) xcb_destroy_window(connection_.get(), window);
    sync();
  }

  xcb_atom_t atom(const char* name) {
    auto reply = wait_reply(
        xcb_intern_atom_reply, connection_.get(),
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  // A mapped window; `parent` 0 for a top-level one.
  xcb_window_t make(ScreenRect rect, xcb_window_t parent = 0, std::uint16_t border = 0,
                    bool override_redirect = false) {
    xcb_window_t window = xcb_generate_id(connection_.get());
    const std::uint32_t values[] = {override_redirect ? 1u : 0u};
    xcb_create_window(
        connection_.get(), XCB_COPY_FROM_PARENT, window, parent ? parent : root_,
        static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
        static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height), border,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_.get(), window);
    // Only top-level windows are recorded, as destroying one destroys its children too.
    if (!parent) made_.push_back(window);
    sync();
    return window;
  }

  void set_words(xcb_window_t window, const char* name, xcb_atom_t type,
                 const std::vector<std::uint32_t>& words) {
    // Format 32 counts the length in words, not bytes.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window, atom(name), type, 32,
                        static_cast<std::uint32_t>(words.size()), words.data());
    sync();
  }

  void set_text(xcb_window_t window, const char* name, xcb_atom_t type, const std::string& text) {
    // Format 8 counts bytes, so in UTF-8 the six letters of "Främed" are sent as 7.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window, atom(name), type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
    sync();
  }

  // A client as a window manager's frame holds it: WM_STATE, a process id
  // and a title.
  xcb_window_t make_client(xcb_window_t frame, ScreenRect rect, std::uint32_t pid,
                           const std::string& title) {
    xcb_window_t client = make(rect, frame);
    // WM_STATE is what sets a client apart from its frame; the 1 is the normal state and the 0
    // stands for no icon window.
    set_words(client, "WM_STATE", atom("WM_STATE"), {1, 0});
    set_words(client, "_NET_WM_PID", XCB_ATOM_CARDINAL, {pid});
    set_text(client, "_NET_WM_NAME", atom("UTF8_STRING"), title);
    return client;
  }

  // The server handles the requests of one connection in order, so once this reply arrives all
  // earlier ones have taken effect. The reply's content does not matter.
  void sync() {
    wait_reply(xcb_get_input_focus_reply, connection_.get(),
               xcb_get_input_focus(connection_.get()));
  }

  XcbConnection connection_;
  xcb_window_t root_ = XCB_NONE;
  std::vector<xcb_window_t> made_;
  X11WindowSource source_;
};

void expect_rect(const ScreenRect& rect, ScreenRect expected) {
  EXPECT_EQ(rect.x, expected.x);
  EXPECT_EQ(rect.y, expected.y);
  EXPECT_EQ(rect.width, expected.width);
  EXPECT_EQ(rect.height, expected.height);
}

TEST_F(XvfbWindows, FollowsOneWindowThroughItsChanges) {
  xcb_window_t window = make({10, 20, 100, 50}, 0, 3);
  // Left, right, top, bottom. With the border of 3 the expected frame starts at 10 - 1 = 9 and 20
  // - 20 = 0, is 100 + 6 + 1 + 1 = 108 wide and 50 + 6 + 20 + 5 = 81 high.
  set_words(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {1, 1, 20, 5});
  std::optional<WindowFacts> facts = source_.window(window);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->x11_id, window);
  // The frame holds border and extents; the content is the inside alone.
  expect_rect(*facts->frame, {9, 0, 108, 81});
  // The content starts inside the border, at 10 + 3 and 20 + 3, and keeps the size the window was
  // made with.
  expect_rect(facts->content, {13, 23, 100, 50});
  EXPECT_EQ(facts->shown, true);
  EXPECT_EQ(facts->opacity, std::nullopt);

  const std::uint32_t x = 40;
  // Position, opacity and map state all change before the next query, which therefore has to
  // notice three kinds of change in one poll.
  xcb_configure_window(connection_.get(), window, XCB_CONFIG_WINDOW_X, &x);
  set_words(window, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0});
  xcb_unmap_window(connection_.get(), window);
  sync();
  facts = source_.window(window);
  ASSERT_TRUE(facts);
  // The new x of 40 plus the border of 3.
  EXPECT_EQ(facts->content.x, 43);
  // An opacity of zero is a value in its own right, distinct from the missing property checked
  // earlier.
  EXPECT_EQ(facts->opacity, 0.0);
  // Unmapping hides the window but does not end it, so facts still come back; only the destruction
  // below gives no result.
  EXPECT_EQ(facts->shown, false);

  xcb_destroy_window(connection_.get(), window);
  sync();
  EXPECT_FALSE(source_.window(window));
}

TEST_F(XvfbWindows, FindsTheClientInsideAFrameAtAPoint) {
  xcb_window_t frame = make({100, 100, 200, 150});
  // Placed relative to the frame: 100 + 5 and 100 + 25 give the root position 105,125 expected
  // below. The point 150,150 lies inside both windows, yet the client has to be reported.
  xcb_window_t client = make_client(frame, {5, 25, 190, 120}, 4242, "Främed");
  std::optional<WindowFacts> facts = source_.window_at(150, 150);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->x11_id, client);
  EXPECT_EQ(facts->pid, 4242u);
  EXPECT_EQ(facts->title, "Främed");
  expect_rect(facts->content, {105, 125, 190, 120});
  EXPECT_FALSE(source_.window_at(5, 5)) << "the bare root is no window";
}

TEST_F(XvfbWindows, TheFocusedWindowByTheManagerOrByTheInputFocus) {
  xcb_window_t frame = make({0, 0, 100, 100});
  xcb_window_t client = make_client(frame, {0, 10, 100, 90}, 7, "Focused");
  // Has no WM_STATE, so the search for a client must climb from this focused child to its parent.
  xcb_window_t inner = make({0, 0, 10, 10}, client);
  // X accepts the focus only on a viewable window, which holds here because make() maps each
  // window and syncs.
  xcb_set_input_focus(connection_.get(), XCB_INPUT_FOCUS_PARENT, inner, XCB_CURRENT_TIME);
  sync();
  std::optional<WindowFacts> focused = source_.focused_window();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->x11_id, client) << "the client above the focused child";
  EXPECT_TRUE(focused->focused);

  // The input focus stays on the inner window, so this second answer can only come from the
  // manager's property.
  xcb_window_t other = make({200, 0, 50, 50});
  set_words(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {other});
  focused = source_.focused_window();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->x11_id, other);
}

TEST_F(XvfbWindows, WindowsOfAProcessTopmostFirst) {
  // The three share one rectangle and X puts a new window above its siblings, so creation order is
  // stacking order from the bottom up.
  xcb_window_t lower = make({0, 0, 10, 10});
  xcb_window_t upper = make({0, 0, 10, 10});
  xcb_window_t stranger = make({0, 0, 10, 10});
  set_words(lower, "_NET_WM_PID", XCB_ATOM_CARDINAL, {31});
  set_words(upper, "_NET_WM_PID", XCB_ATOM_CARDINAL, {31});
  set_words(stranger, "_NET_WM_PID", XCB_ATOM_CARDINAL, {32});
  std::vector<WindowFacts> mine = source_.windows_of(31);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].x11_id, upper);
  EXPECT_EQ(mine[1].x11_id, lower);

  // The manager's stacking list, where there is one, says the order.
  set_words(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {upper, stranger, lower});
  // The list runs from bottom to top, so lower, named last, comes first in the result. That is the
  // reverse of the server's real stacking, which shows that the list is what counts.
  mine = source_.windows_of(31);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].x11_id, lower);
  EXPECT_EQ(mine[1].x11_id, upper);
}

TEST_F(XvfbWindows, RootTextAndGtkFrameExtents) {
  EXPECT_EQ(source_.root_text_property("AT_SPI_BUS"), std::nullopt);
  // The explicit length of 19 keeps the terminating null in the property, after 18 characters of
  // text; the result is expected without it.
  set_text(root_, "AT_SPI_BUS", XCB_ATOM_STRING, std::string("unix:path=/tmp/bus\0", 19));
  EXPECT_EQ(source_.root_text_property("AT_SPI_BUS"), "unix:path=/tmp/bus");

  xcb_window_t window = make({0, 0, 10, 10});
  EXPECT_FALSE(source_.gtk_frame_extents(window));
  // Four different numbers in the order left, right, top, bottom, so that a mix-up of sides would
  // show.
  set_words(window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {26, 27, 23, 30});
  std::optional<FrameExtents> extents = source_.gtk_frame_extents(window);
  ASSERT_TRUE(extents);
  EXPECT_EQ(extents->left, 26);
  EXPECT_EQ(extents->right, 27);
  EXPECT_EQ(extents->top, 23);
  EXPECT_EQ(extents->bottom, 30);
}

TEST_F(XvfbWindows, StackingMarksTheTopLevelHoldingTheActiveWindow) {
  xcb_window_t frame = make({10, 10, 100, 100}, 0, 2);
  xcb_window_t client = make_client(frame, {0, 0, 100, 100}, 1, "Active");
  // Made last and override-redirect, so it sits on top like a popup and is the last entry of the
  // stacking.
  make({300, 300, 20, 20}, 0, 0, true);
  set_words(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {client});
  std::optional<X11Stacking> stacking = read_x11_stacking();
  ASSERT_TRUE(stacking);
  EXPECT_TRUE(stacking->has_active);
  // Must hold before the second entry from the end is taken below.
  ASSERT_GE(stacking->bottom_to_top.size(), 2u);
  // These references point into the vector held by stacking and must not be used after it is
  // assigned again.
  const X11TopLevel& popup = stacking->bottom_to_top.back();
  const X11TopLevel& held = stacking->bottom_to_top[stacking->bottom_to_top.size() - 2];
  // The border counts on both sides: 100 + 2 * 2 = 104, starting at the outer corner 10,10.
  expect_rect(held.rect, {10, 10, 104, 104});
  EXPECT_TRUE(held.viewable);
  // The active window is the client, but the mark belongs on the top-level frame around it.
  EXPECT_TRUE(held.holds_active);
  EXPECT_TRUE(popup.override_redirect);
  EXPECT_FALSE(popup.holds_active);

  // A manager's "no active window" is taken as it is.
  set_words(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {XCB_NONE});
  stacking = read_x11_stacking();
  ASSERT_TRUE(stacking);
  EXPECT_FALSE(stacking->has_active);
}

}  // namespace
}  // namespace desktop
