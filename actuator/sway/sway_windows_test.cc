#include "sway/sway_windows.h"

#include <gtest/gtest.h>

namespace tapdeck {
namespace {

// A native GTK window tiled on the left (focused), an Xwayland window tiled
// on the right, a native floating dialog over both, and a window of the same
// process as the first one in the scratchpad.
constexpr char kTree[] = R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","nodes":[
  {"id":3,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":1024},"nodes":[
    {"id":5,"type":"con","pid":100,"name":"Notes","shell":"xdg_shell","visible":true,
     "focused":true,"rect":{"x":0,"y":25,"width":640,"height":999},
     "window_rect":{"x":2,"y":0,"width":636,"height":997}},
    {"id":6,"type":"con","pid":200,"name":"Calc","shell":"xwayland","visible":true,
     "rect":{"x":640,"y":25,"width":640,"height":999},
     "window_rect":{"x":2,"y":0,"width":636,"height":997}}],
   "floating_nodes":[
    {"id":7,"type":"floating_con","pid":300,"name":"Dialog","shell":"xdg_shell",
     "visible":true,"rect":{"x":500,"y":400,"width":304,"height":202},
     "window_rect":{"x":2,"y":0,"width":300,"height":200}}]}]},
  {"id":4,"type":"output","name":"__i3","nodes":[{"id":8,"type":"workspace","floating_nodes":[
    {"id":9,"type":"floating_con","pid":100,"name":"Hidden","shell":"xdg_shell",
     "visible":false,"rect":{"x":0,"y":0,"width":300,"height":300},
     "window_rect":{"x":0,"y":0,"width":300,"height":300}}]}]}]})";

TEST(SwayWindows, FindsTheTopmostVisibleWindowAtAPoint) {
  const std::optional<SwayScene> scene = read_sway_scene(kTree);
  ASSERT_TRUE(scene);
  struct Case {
    std::int32_t x, y;
    std::uint32_t window;  // 0: none
  } cases[] = {
      {10, 30, 5},    // the tiled native window's content
      {1, 30, 0},     // its border
      {10, 10, 0},    // its title bar
      {700, 100, 6},  // the Xwayland window
      {600, 450, 7},  // the floating dialog over the first window
      {700, 450, 7},  // and over the second
      {100, 100, 5},  // not the scratchpad window, which is hidden
  };
  for (const Case& c : cases) {
    auto found = sway_window_at(*scene, c.x, c.y);
    EXPECT_EQ(found ? found->window : 0u, c.window) << c.x << "," << c.y;
  }
}

TEST(SwayWindows, DescribesPlacesProcessesAndTheFocus) {
  const std::optional<SwayScene> scene = read_sway_scene(kTree);
  ASSERT_TRUE(scene && scene->focused);
  const atspi::ClientWindow& notes = *scene->focused;
  EXPECT_EQ(notes.window, 5u);
  EXPECT_EQ(notes.pid, 100u);
  EXPECT_EQ(notes.title, "Notes");
  EXPECT_EQ(notes.root_x, 2);
  EXPECT_EQ(notes.root_y, 25);
  EXPECT_EQ(notes.width, 636u);
  EXPECT_TRUE(notes.window_relative) << "native windows report window-relative extents";
  auto calc = sway_window_at(*scene, 700, 100);
  ASSERT_TRUE(calc);
  EXPECT_FALSE(calc->window_relative) << "Xwayland windows report screen coordinates";
  EXPECT_EQ(scene->all.size(), 4u) << "every window, the hidden one too";
  EXPECT_FALSE(read_sway_scene("not json"));
  EXPECT_FALSE(read_sway_scene("[]"));
}

}  // namespace
}  // namespace tapdeck
