/*
 * Sorts a list of windows into stacking order and picks from it the window at a point or the
 * active one. kwin_window_at relies on the bottom-to-top order that stack_windows produces;
 * kwin_active_window takes the first match in whatever order it is given.
 */
#include "kwin/kwin_scene.h"

#include <algorithm>

namespace tapdeck {
namespace {

// The pieces point into `text` and must not outlive it. Empty pieces are dropped, so a trailing
// separator adds no entry.
std::vector<std::string_view> split_uuids(std::string_view text) {
  std::vector<std::string_view> uuids;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view uuid = text.substr(0, end);
    if (!uuid.empty()) uuids.push_back(uuid);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return uuids;
}

// The right and bottom edges lie outside: x 100 with width 400 covers 100 to 499. The sums are
// 64-bit because a 32-bit one could overflow.
bool contains(const atspi::ClientWindow& window, std::int32_t x, std::int32_t y) {
  return x >= window.root_x && y >= window.root_y &&
         x < window.root_x + static_cast<std::int64_t>(window.width) &&
         y < window.root_y + static_cast<std::int64_t>(window.height);
}

}  // namespace

std::vector<KwinWindow> stack_windows(std::vector<KwinWindow> windows, std::string_view stacking) {
  const std::vector<std::string_view> order = split_uuids(stacking);
  auto rank = [&order](const KwinWindow& window) {
    auto found = std::find(order.begin(), order.end(), window.uuid);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
  };
  // Unnamed windows all rank -1, and only a stable sort keeps their order.
  std::stable_sort(windows.begin(), windows.end(),
                   [&rank](const KwinWindow& a, const KwinWindow& b) { return rank(a) < rank(b); });
  return windows;
}

std::optional<atspi::ClientWindow> kwin_window_at(const std::vector<KwinWindow>& stacked,
                                                  std::int32_t x, std::int32_t y) {
  for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
    if (!it->minimized && !it->unmapped && contains(it->client, x, y)) return it->client;
  }
  return std::nullopt;
}

std::optional<atspi::ClientWindow> kwin_active_window(const std::vector<KwinWindow>& windows) {
  for (const KwinWindow& window : windows) {
    if (window.active && !window.unmapped) return window.client;
  }
  return std::nullopt;
}

}  // namespace tapdeck
