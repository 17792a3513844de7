#pragma once

#include <cstdint>
#include <vector>

#include "input/input_device.h"

namespace tapdeck {

// The key codes the actuator works with are the virtual key codes of the
// ANSI Apple keyboard: they name key positions. Desktops name keys by
// keysym and find the key code in their current keymap, so each position is
// translated to the keysym that the position types unshifted on a US layout.

// kNoKeysym for a code that is not in the key table.
Keysym keysym_for_key_code(std::uint16_t key_code);

// The modifier keys that make up the flags (kEventFlag* masks), in the order they are pressed
// (and released in reverse). The command key is Super: Meta shares Alt's key
// on common keymaps and would send Alt. Bits outside the four masks are
// ignored.
std::vector<Keysym> modifier_keysyms(std::uint64_t flags);

}  // namespace tapdeck
