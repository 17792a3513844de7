#include <algorithm>
#include <optional>

#include "linux/desktop_tracker_platform.h"

namespace paneprobe {
namespace {

// The desktop's list names the windows and their order; what a line says of
// the window's frame and state comes from the same query `paneprobe ID`
// makes, so the two agree. A listed fact the query leaves out (X11 tells
// titles only in the list) is kept from the list.
ListedWindow listed_window(const desktop::WindowFacts& listed,
                           const desktop::WindowFacts& followed) {
  ListedWindow window;
  window.id = listed.id;
  window.title = followed.title.empty() ? listed.title : followed.title;
  window.app = followed.app_id.empty() ? listed.app_id : followed.app_id;
  window.pid = followed.pid != 0 ? followed.pid : listed.pid;
  window.focused = listed.focused || followed.focused;
  window.description = describe_facts(followed);
  return window;
}

}  // namespace

std::optional<std::vector<ListedWindow>> DesktopTrackerPlatform::list_windows() {
  if (!windows_->reachable()) return std::nullopt;
  const std::vector<desktop::WindowFacts> listed = windows_->windows();
  std::optional<std::uint32_t> focused_id;
  const bool list_tells_focus =
      std::any_of(listed.begin(), listed.end(), [](const auto& facts) { return facts.focused; });
  if (!list_tells_focus && !listed.empty()) {
    if (std::optional<desktop::WindowFacts> focused = windows_->focused_window()) {
      focused_id = focused->id;
    }
  }
  std::vector<ListedWindow> windows;
  for (const desktop::WindowFacts& facts : listed) {
    std::optional<desktop::WindowFacts> followed = windows_->window(facts.id);
    if (!followed) continue;
    windows.push_back(listed_window(facts, *followed));
    if (focused_id == facts.id) windows.back().focused = true;
  }
  return windows;
}

}  // namespace paneprobe
