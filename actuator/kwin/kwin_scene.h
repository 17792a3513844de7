#pragma once

// KWin's windows as the plasma window management protocol tells them: each
// with its process, title, frame geometry and state, in KWin's stacking
// order. Kept apart from the protocol so that the choice of the window at a
// point and of the active window can be tested on their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atspi/desktop_windows.h"

namespace tapdeck {

struct KwinWindow {
  std::string uuid;
  atspi::ClientWindow client;  // frame geometry in the compositor's global space
  bool active = false;
  bool minimized = false;
  bool unmapped = false;
};

// `windows` in the order of `stacking` (uuids separated by ';', bottom to
// top, as KWin sends them); windows it does not name go below, in their
// order.
std::vector<KwinWindow> stack_windows(std::vector<KwinWindow> windows, std::string_view stacking);
// The topmost shown window (mapped, not minimized) whose frame holds the point.
std::optional<atspi::ClientWindow> kwin_window_at(const std::vector<KwinWindow>& stacked,
                                                  std::int32_t x, std::int32_t y);
// The window with the keyboard focus, when one has it.
std::optional<atspi::ClientWindow> kwin_active_window(const std::vector<KwinWindow>& windows);

}  // namespace tapdeck
