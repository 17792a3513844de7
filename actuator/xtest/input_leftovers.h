#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "xtest/x11_display.h"

namespace tapdeck {

// The core keyboard mapping: `per_keycode` keysyms for each key code from
// `min_keycode` on.
struct KeyboardMapping {
  int min_keycode = 0;
  int per_keycode = 0;
  std::vector<KeySym> keysyms;

  int keycode_count() const {
    return per_keycode > 0 ? static_cast<int>(keysyms.size()) / per_keycode : 0;
  }
  const KeySym* row(int index) const { return keysyms.data() + index * per_keycode; }
};

// The mapping as the server has it now (Xlib's cache would miss a change
// made by another client); empty when it cannot be read.
KeyboardMapping read_keyboard_mapping(Display* display);

// The key code lent to a keysym that the keymap lacks: the highest one that
// types nothing (the low codes are the ones real keyboards use).
std::optional<KeyCode> find_spare_keycode(const KeyboardMapping& mapping);

// A key code that an earlier run lent and could not give back (it was
// killed): the one the spare search would have chosen, that is the highest
// code that types nothing or one lendable keysym alone, when it types one
// lendable keysym alone that no other key types. Lendable are F13-F20 and
// the characters of a typed text (character keysyms, the Unicode range):
// only those are lent, and only when the keymap lacks them. A code that
// types anything else, or sits below a free one, belongs to someone else.
std::optional<KeyCode> find_stale_spare_keycode(const KeyboardMapping& mapping);

// Releases every key and button that the XTest devices still hold (a run
// killed mid-action leaves them down). Keys that a real keyboard holds are
// not touched: they belong to other devices.
void release_xtest_leftovers(X11Display& display);

}  // namespace tapdeck
