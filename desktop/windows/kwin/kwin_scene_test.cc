#include "windows/kwin/kwin_scene.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

PlasmaWindowFacts window(const char* uuid, std::uint32_t id, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height) {
  PlasmaWindowFacts made;
  made.uuid = uuid;
  made.id = id;
  made.geometry = ScreenRect{x, y, width, height};
  return made;
}

// Announced in creation order; stacked (bottom to top) "b", "c", "a": the
// editor "a" was raised over the dialog "c", which overlaps both.
std::vector<PlasmaWindowFacts> announced() {
  PlasmaWindowFacts minimized = window("{d}", 4, 0, 0, 1280, 1024);
  minimized.state = kPlasmaMinimized;
  return {window("{a}", 1, 100, 100, 400, 300), window("{b}", 2, 0, 0, 1280, 1024),
          window("{c}", 3, 300, 200, 400, 300), minimized};
}

std::vector<std::uint32_t> ids(const std::vector<WindowFacts>& windows) {
  std::vector<std::uint32_t> found;
  for (const WindowFacts& w : windows) found.push_back(w.id);
  return found;
}

// The generic questions of a window source, over a fixed scene.
class SceneSource : public WindowSource {
 public:
  explicit SceneSource(std::vector<WindowFacts> scene) : scene_(std::move(scene)) {}
  std::vector<WindowFacts> windows() override { return scene_; }
  std::optional<WindowFacts> window(std::uint32_t) override { return std::nullopt; }

 private:
  std::vector<WindowFacts> scene_;
};

TEST(KwinScene, StacksWindowsInKwinsOrder) {
  struct Case {
    const char* stacking;
    std::vector<std::uint32_t> top_to_bottom;
  } cases[] = {
      {"{b};{c};{a};{d}", {4, 1, 3, 2}},
      {"{b};{c};{a};{d};", {4, 1, 3, 2}},  // a trailing separator
      {"{c};{a}", {1, 3, 4, 2}},           // unnamed windows go below, in their order
      {"", {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(kwin_scene(announced(), c.stacking, {})), c.top_to_bottom) << c.stacking;
  }
}

TEST(KwinScene, FindsTheTopmostShownWindowAtAPoint) {
  SceneSource source(kwin_scene(announced(), "{b};{c};{a};{d}", {}));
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
    std::optional<WindowFacts> found = source.window_at(c.x, c.y);
    EXPECT_EQ(found ? found->id : 0u, c.window) << c.x << "," << c.y;
  }
}

TEST(KwinScene, AnUnmappedWindowIsNeitherAtAPointNorActive) {
  std::vector<PlasmaWindowFacts> windows = announced();
  windows[0].unmapped = true;
  windows[0].state = kPlasmaActive;
  SceneSource closed(kwin_scene(windows, "", {}));
  EXPECT_EQ(closed.window_at(350, 250)->id, 3u);
  EXPECT_FALSE(closed.focused_window());
  windows[2].state = kPlasmaActive;
  SceneSource active(kwin_scene(windows, "", {}));
  EXPECT_EQ(active.focused_window()->id, 3u);
}

WindowFacts x11_window(std::uint32_t xid, const char* title, std::int32_t x) {
  WindowFacts made;
  made.id = xid;
  made.x11_id = xid;
  made.title = title;
  made.content = ScreenRect{x, 129, 300, 200};
  return made;
}

TEST(KwinScene, AnXwaylandWindowIsDescribedByItsX11Window) {
  struct Case {
    const char* name;
    std::vector<WindowFacts> x11;
    std::uint32_t x11_id;  // 0: left as KWin tells it
    std::int32_t content_x;
  } cases[] = {
      {"titled alike",
       {x11_window(0x200001, "Other", 10), x11_window(0x200002, "Editor", 20)},
       0x200002,
       20},
      {"the first titled alike",
       {x11_window(0x200003, "Editor", 30), x11_window(0x200004, "Editor", 40)},
       0x200003,
       30},
      {"the process's only one", {x11_window(0x200005, "Editor - draft", 50)}, 0x200005, 50},
      {"none titled alike among several",
       {x11_window(0x200006, "One", 60), x11_window(0x200007, "Two", 70)},
       0,
       100},
      {"a native application", {}, 0, 100},
  };
  std::vector<PlasmaWindowFacts> plasma = {window("{a}", 9, 100, 100, 308, 233)};
  plasma[0].title = "Editor";
  const WindowFacts native = kwin_scene(plasma, "", {}).front();
  for (const Case& c : cases) {
    const WindowFacts described = described_by_x11(native, c.x11);
    EXPECT_EQ(described.id, 9u) << c.name;
    EXPECT_EQ(described.x11_id, c.x11_id) << c.name;
    EXPECT_EQ(described.content_relative, c.x11_id == 0) << c.name;
    EXPECT_EQ(described.content.x, c.content_x) << c.name;
    ASSERT_TRUE(described.frame.has_value());
    EXPECT_EQ(described.frame->x, 100) << c.name;  // the frame stays KWin's
  }
}

}  // namespace
}  // namespace desktop
