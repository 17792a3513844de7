/*
 * Checks how list_windows() merges two answers of a window source: the list, which gives order and
 * fallback texts, and the per-window query, which gives frame and state. A fake source holds both
 * answers separately, so a test can make them disagree or leave one out. The tests read the merged
 * entries directly or pass their descriptions through window_state(), and cover dropped windows,
 * where the focus comes from, and the difference between an empty and an unreachable desktop.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linux/desktop_tracker_platform.h"
#include "paneprobe.h"

namespace paneprobe {
namespace {

// A desktop whose list and per-window answers are set apart, as on X11,
// where the list tells titles and the followed window its frame.
class FakeWindowSource : public desktop::WindowSource {
 public:
  std::vector<desktop::WindowFacts> listed;
  std::map<std::uint32_t, desktop::WindowFacts> followed;
  std::optional<desktop::WindowFacts> focused;
  // Counts the calls of focused_window(), so a test can prove that the question was not asked.
  int focus_questions = 0;
  // False plays a desktop that cannot be reached, whatever the lists above still hold.
  bool answers = true;

  std::vector<desktop::WindowFacts> windows() override { return listed; }
  // An id without an entry in the map plays a window that is listed but cannot be followed.
  std::optional<desktop::WindowFacts> window(std::uint32_t id) override {
    auto found = followed.find(id);
    if (found == followed.end()) return std::nullopt;
    return found->second;
  }
  bool reachable() override { return answers; }
  std::optional<desktop::WindowFacts> focused_window() override {
    ++focus_questions;
    return focused;
  }
};

desktop::WindowFacts facts(std::uint32_t id, std::string title = "") {
  desktop::WindowFacts window;
  window.id = id;
  window.title = std::move(title);
  return window;
}

// Leaves title, app and pid unset, so those seen in a merged entry must have come from the list.
desktop::WindowFacts shown(std::uint32_t id, desktop::ScreenRect frame) {
  desktop::WindowFacts window = facts(id);
  window.frame = frame;
  window.shown = true;
  return window;
}

// Turns nullopt into an empty list, so a test that must tell the two apart calls list_windows()
// itself.
std::vector<ListedWindow> list_of(std::unique_ptr<FakeWindowSource> source) {
  DesktopTrackerPlatform platform(std::move(source));
  return platform.list_windows().value_or(std::vector<ListedWindow>{});
}

// The list's order and texts; the frame and state of what `paneprobe ID`
// would follow; windows it could not follow are left out.
TEST(DesktopWindowList, OrderFromTheListStateFromTheFollowedWindow) {
  auto source = std::make_unique<FakeWindowSource>();
  desktop::WindowFacts top = facts(9, "Top");
  top.app_id = "XTerm";
  top.pid = 77;
  // Window 4 gets no entry in followed below, so three listed windows give two results, with 9
  // still ahead of 2.
  source->listed = {top, facts(4, "Gone"), facts(2, "Below")};
  source->followed[9] = shown(9, {10, 20, 300, 200});
  source->followed[2] = shown(2, {0, 0, 50, 60});
  source->followed[2].shown = false;
  source->followed[2].title = "Below, as followed";
  // None of the listed facts is marked focused, so the platform has to ask focused_window() and
  // match its id.
  source->focused = facts(2);

  const std::vector<ListedWindow> listed = list_of(std::move(source));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, 9u);
  EXPECT_EQ(listed[0].title, "Top");
  EXPECT_EQ(listed[0].app, "XTerm");
  EXPECT_EQ(listed[0].pid, 77u);
  EXPECT_FALSE(listed[0].focused);
  EXPECT_EQ(window_state(listed[0].description).visible, true);
  EXPECT_EQ(window_state(listed[0].description).width, 300);
  EXPECT_EQ(listed[1].id, 2u);
  // Both sources name a title here, and the followed one wins.
  EXPECT_EQ(listed[1].title, "Below, as followed");
  EXPECT_TRUE(listed[1].focused);
  EXPECT_EQ(window_state(listed[1].description).visible, false);
}

// A desktop whose list tells the focus is not asked again.
TEST(DesktopWindowList, FocusFromTheListWhenItTellsIt) {
  auto source = std::make_unique<FakeWindowSource>();
  desktop::WindowFacts focused = facts(3);
  focused.focused = true;
  source->listed = {facts(5), focused};
  source->followed[5] = shown(5, {0, 0, 10, 10});
  source->followed[3] = shown(3, {0, 0, 10, 10});
  // The platform takes ownership of the fake; the raw pointer stays usable for as long as the
  // platform lives.
  FakeWindowSource* fake = source.get();
  DesktopTrackerPlatform platform(std::move(source));
  const std::vector<ListedWindow> listed = platform.list_windows().value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[0].focused);
  EXPECT_TRUE(listed[1].focused);
  EXPECT_EQ(fake->focus_questions, 0);
}

// An empty desktop gives an optional holding an empty vector, an unreachable one gives nullopt.
TEST(DesktopWindowList, AnEmptyDesktopListsNothingAndAnUnreachableOneCannotBeListed) {
  auto empty = std::make_unique<FakeWindowSource>();
  DesktopTrackerPlatform listed(std::move(empty));
  ASSERT_TRUE(listed.list_windows());
  EXPECT_TRUE(listed.list_windows()->empty());

  auto gone = std::make_unique<FakeWindowSource>();
  gone->answers = false;
  // The list and the query would both still answer for window 1, so the nullopt can come only from
  // reachable().
  gone->listed = {facts(1, "kept from before")};
  gone->followed[1] = shown(1, {0, 0, 100, 100});
  DesktopTrackerPlatform unlisted(std::move(gone));
  EXPECT_FALSE(unlisted.list_windows());
}

}  // namespace
}  // namespace paneprobe
