#pragma once

// Which keysyms mutter can type for a remote desktop session. mutter takes
// a keysym (NotifyKeyboardKeysym) and looks it up in the seat's keymap, in
// the current layout, key by key and level by level; it presses Shift for
// the second level and the level-three key (AltGr) for the third, and
// nothing for the fourth. It remaps no key for a keysym the keymap lacks:
// it drops it with a warning in its own log, and answers the call as a
// success. So tapdeck checks the keymap first, with mutter's rules.
//
// mutter would also offer the clipboard of the session and a paste, but
// the text would stay on the user's clipboard after the run (mutter keeps
// the last owner's text when that owner goes), and a paste is not Ctrl+V
// everywhere (terminals): text goes by keys only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "input/xkb_keymap.h"

namespace tapdeck::mutter {

class SeatKeymap {
 public:
  // The keymap in XKB's text format as the compositor sends it to clients;
  // nullptr when it does not compile.
  static std::unique_ptr<SeatKeymap> from_text(const std::string& text);
  // GNOME's default: a US layout on an evdev keyboard; nullptr without XKB data.
  static std::unique_ptr<SeatKeymap> us_default();
  SeatKeymap(const SeatKeymap&) = delete;
  SeatKeymap& operator=(const SeatKeymap&) = delete;

  // Whether mutter types `keysym` while the keymap's first layout is the
  // current one. GNOME Shell puts the user's input sources first and adds
  // its locale's layout (US by default) after them for shortcuts, and
  // locks the layout of the current source: the first one unless the user
  // switched sources, which no client of the compositor can learn.
  bool types(std::uint32_t keysym) const;

 private:
  explicit SeatKeymap(std::unique_ptr<XkbKeymap> keymap) : keymap_(std::move(keymap)) {}
  bool types_in_layout(std::uint32_t keysym, std::uint32_t layout) const;

  xkb_keymap* keymap() const { return keymap_->get(); }

  std::unique_ptr<XkbKeymap> keymap_;
};

}  // namespace tapdeck::mutter
