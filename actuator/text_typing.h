#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace tapdeck {

// Per character: the key's down and up, then a gap before the next. Shorter than the key
// command's pause, so that a long text stays bounded in time; toolkits take keys this fast.
inline constexpr std::uint32_t kPauseTypedKeyDownUpUs = 8000;
inline constexpr std::uint32_t kPauseBetweenTypedKeysUs = 8000;
// The longest text that "type" takes, in characters (code points). Measured on X11: 18 ms a
// character (18 s for the longest text), 125 ms one that the keymap lacks (its key code is
// lent and given back); sway: 19 ms a character, whatever the script.
inline constexpr std::size_t kMaxTypedCharacters = 1000;

// The characters of a text, one UTF-16 text per code point (what one key event types);
// nothing when the text is not well-formed UTF-8.
std::optional<std::vector<std::u16string>> read_typed_characters(std::string_view utf8);

// Types `text` (UTF-8) into the element with the keyboard focus and writes
// {"action":"type","method":"type","focused":...}. 2 when the text is empty, too long or not
// UTF-8; 1 when the desktop cannot type one of its characters (then nothing is typed; the
// message names the character by its position and code point, never the text) or an event
// could not be created or delivered.
int run_type(ActuatorPlatform& platform, const char* text);

}  // namespace tapdeck
