/*
 * Builds the topmost-first window list from KWin's window records and its stacking string, and
 * merges X11 facts into a native window. kwin_scene sorts pointers to the records by their place
 * in the stacking string, then walks them backwards and describes each one. described_by_x11 is a
 * separate step on a window already described.
 */
#include "windows/kwin/kwin_scene.h"

#include <algorithm>
#include <optional>

namespace desktop {
namespace {

// The views point into `text`, which must outlive them. Empty parts are dropped: "a;;b;" gives a
// and b.
std::vector<std::string_view> split_uuids(std::string_view text) {
  std::vector<std::string_view> uuids;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view uuid = text.substr(0, end);
    if (!uuid.empty()) uuids.push_back(uuid);
    // Without this stop, npos + 1 would wrap to 0, remove nothing and loop for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return uuids;
}

// The windows in stacking order, bottom to top.
std::vector<const PlasmaWindowFacts*> stacked(const std::vector<PlasmaWindowFacts>& windows,
                                              std::string_view stacking) {
  const std::vector<std::string_view> order = split_uuids(stacking);
  auto rank = [&order](const PlasmaWindowFacts* window) {
    auto found = std::find(order.begin(), order.end(), window->uuid);
    // A window the string does not name ranks -1, below every named one. With windows A, B, C and
    // stacking "B;A" the ranks are 1, 0, -1, so the scene reads A, B, C.
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
  };
  std::vector<const PlasmaWindowFacts*> sorted;
  for (const PlasmaWindowFacts& window : windows) sorted.push_back(&window);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&rank](const auto* a, const auto* b) { return rank(a) < rank(b); });
  return sorted;
}

}  // namespace

std::vector<WindowFacts> kwin_scene(const std::vector<PlasmaWindowFacts>& windows,
                                    std::string_view stacking,
                                    const std::vector<std::string>& current_desktops) {
  std::vector<WindowFacts> scene;
  const std::vector<const PlasmaWindowFacts*> bottom_to_top = stacked(windows, stacking);
  for (auto it = bottom_to_top.rbegin(); it != bottom_to_top.rend(); ++it) {
    // Windows that get no description are left out of the scene.
    if (std::optional<WindowFacts> facts = describe_plasma_window(**it, current_desktops)) {
      scene.push_back(std::move(*facts));
    }
  }
  return scene;
}

WindowFacts described_by_x11(WindowFacts native, const std::vector<WindowFacts>& x11_of_process) {
  const WindowFacts* chosen = x11_of_process.size() == 1 ? &x11_of_process.front() : nullptr;
  auto titled =
      std::find_if(x11_of_process.begin(), x11_of_process.end(),
                   [&native](const WindowFacts& x11) { return x11.title == native.title; });
  // An equal title beats being the only window, and the first of several equal titles is taken.
  // With several windows and no equal title there is no telling which it is, so `native` stays
  // unchanged.
  if (titled != x11_of_process.end()) chosen = &*titled;
  if (chosen == nullptr) return native;
  native.x11_id = chosen->x11_id;
  native.title = chosen->title;
  native.content = chosen->content;
  native.content_relative = false;
  return native;
}

}  // namespace desktop
