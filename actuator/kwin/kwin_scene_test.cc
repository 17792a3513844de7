#include "kwin/kwin_scene.h"

#include <gtest/gtest.h>

namespace tapdeck {
namespace {

KwinWindow window(const char* uuid, std::uint32_t id, std::int32_t x, std::int32_t y,
                  std::uint32_t width, std::uint32_t height) {
  KwinWindow made;
  made.uuid = uuid;
  made.client.window = id;
  made.client.root_x = x;
  made.client.root_y = y;
  made.client.width = width;
  made.client.height = height;
  return made;
}

// Announced in creation order; stacked (bottom to top) "b", "c", "a": the
// editor "a" was raised over the dialog "c", which overlaps both.
std::vector<KwinWindow> announced() {
  KwinWindow minimized = window("{d}", 4, 0, 0, 1280, 1024);
  minimized.minimized = true;
  return {window("{a}", 1, 100, 100, 400, 300), window("{b}", 2, 0, 0, 1280, 1024),
          window("{c}", 3, 300, 200, 400, 300), minimized};
}

std::vector<std::uint32_t> ids(const std::vector<KwinWindow>& windows) {
  std::vector<std::uint32_t> found;
  for (const KwinWindow& w : windows) found.push_back(w.client.window);
  return found;
}

TEST(KwinScene, StacksWindowsInKwinsOrder) {
  struct Case {
    const char* stacking;
    std::vector<std::uint32_t> bottom_to_top;
  } cases[] = {
      {"{b};{c};{a};{d}", {2, 3, 1, 4}},
      {"{b};{c};{a};{d};", {2, 3, 1, 4}},  // a trailing separator
      {"{c};{a}", {2, 4, 3, 1}},           // unnamed windows go below, in their order
      {"", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(stack_windows(announced(), c.stacking)), c.bottom_to_top) << c.stacking;
  }
}

TEST(KwinScene, FindsTheTopmostShownWindowAtAPoint) {
  const std::vector<KwinWindow> stacked = stack_windows(announced(), "{b};{c};{a};{d}");
  struct Case {
    std::int32_t x, y;
    std::uint32_t window;  // 0: none
  } cases[] = {
      {350, 250, 1},  // "a" over "c" (the minimized "d" on top does not count)
      {600, 450, 3},  // "c" alone over the desktop-sized "b"
      {499, 399, 1},  // the last pixel of "a"
      {500, 400, 3},  // just past it
      {10, 10, 2},    // only "b"
      {1280, 10, 0},  // off every window
      {-1, 10, 0},
  };
  for (const Case& c : cases) {
    std::optional<atspi::ClientWindow> found = kwin_window_at(stacked, c.x, c.y);
    EXPECT_EQ(found ? found->window : 0u, c.window) << c.x << "," << c.y;
  }
}

TEST(KwinScene, AnUnmappedWindowIsNeitherAtAPointNorActive) {
  std::vector<KwinWindow> windows = announced();
  windows[0].unmapped = true;
  windows[0].active = true;
  EXPECT_EQ(kwin_window_at(windows, 350, 250)->window, 3u);
  EXPECT_FALSE(kwin_active_window(windows));
  windows[2].active = true;
  EXPECT_EQ(kwin_active_window(windows)->window, 3u);
}

}  // namespace
}  // namespace tapdeck
