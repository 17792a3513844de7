#pragma once

// Which layout of the session's keymap KWin types with now: KWin switches
// layouts itself (per window, application or desktop, as the user set it)
// and tells the current one over D-Bus (org.kde.keyboard /Layouts,
// org.kde.KeyboardLayouts getLayout), as Plasma's layout indicator asks.

#include <cstdint>

namespace tapdeck {

// The index of the current layout; 0 (the first) when KWin does not say.
std::uint32_t kwin_current_layout();

}  // namespace tapdeck
