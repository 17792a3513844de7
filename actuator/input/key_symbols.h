#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "input/input_device.h"

namespace tapdeck {

// The key codes the actuator works with are the virtual key codes of the
// ANSI Apple keyboard: they name key positions. Desktops name keys by
// keysym and find the key code in their current keymap, so each position is
// translated to the keysym that the position types unshifted on a US layout.

// kNoKeysym for a code that is not in the key table.
Keysym keysym_for_key_code(std::uint16_t key_code);

// The keysym that types a character (a Unicode code point): the Latin-1 or
// legacy keysym where X has one, else 0x01000000 + the code point (the X
// convention, as xkbcommon converts). A newline is the Return key and a tab
// the Tab key; every other control character (C0, DEL, C1), a surrogate or a
// value past U+10FFFF has none: kNoKeysym.
Keysym keysym_for_character(char32_t code_point);

// The keysym of a text of one character in UTF-16 (one unit, or a
// surrogate pair); kNoKeysym for any other text.
Keysym keysym_for_utf16(std::u16string_view text);

// The modifier keys that make up the flags (kEventFlag* masks), in the order they are pressed
// (and released in reverse). The command key is Super: Meta shares Alt's key
// on common keymaps and would send Alt. Bits outside the four masks are
// ignored.
std::vector<Keysym> modifier_keysyms(std::uint64_t flags);

}  // namespace tapdeck
