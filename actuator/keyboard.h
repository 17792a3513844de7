#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform.h"

namespace tapdeck {

inline constexpr std::uint32_t kPauseKeyDownUpUs = 30000;
inline constexpr std::uint32_t kPauseBeforeFocusReportUs = 50000;
inline constexpr std::uint16_t kKeyCodeV = 9;

// The macOS virtual key code of a key name of the key table (exact, case-sensitive).
std::optional<std::uint16_t> shortcut_key_code(std::string_view name);

struct Shortcut {
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
};

// Parses "MOD+...+KEY" (1 to 127 bytes, runs of + as one separator, exactly one key, at
// least one of META CTRL ALT SHIFT); nothing when the text is not a valid shortcut.
std::optional<Shortcut> read_shortcut(const char* text);

// The keyboard commands; each returns the exit status (0, 1 event creation failed, 2 rejected).
int run_paste(ActuatorPlatform& platform);
int run_key(ActuatorPlatform& platform, const char* name);
int run_shortcut(ActuatorPlatform& platform, const char* keys);

// Writes {"action":...,"method":...,"focused":...} and a newline.
void write_keyboard_result(ActuatorPlatform& platform, const char* action, const char* method);

}  // namespace tapdeck
