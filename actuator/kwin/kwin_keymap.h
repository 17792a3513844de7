#pragma once

// The keymap that KWin applies to the keys of fake input: KWin takes evdev
// key codes and types with the session's own layout (the current one of
// its layouts), so tapdeck looks keys up in that layout (as it does in the
// X server's keymap on X11) rather than in one of its own. Keys the layout
// lacks (F13 to F24 on a usual PC layout, which gives those codes to media
// functions) are not found, and neither is a character the layout lacks:
// KWin 5.27 offers no way to type one (fake input carries key codes only,
// it has no virtual keyboard protocol, and its input method protocol goes
// only to the input method KWin starts itself).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/xkb_keymap.h"

namespace tapdeck {

// What types a keysym: the modifier keys that select its level (Shift for
// "Q", AltGr for "@" on a German layout), pressed in order, then its key.
// All are evdev key codes.
struct KeyStroke {
  std::vector<std::uint32_t> modifiers;
  std::uint32_t code = 0;
  bool operator==(const KeyStroke&) const = default;
};

class KwinKeymap {
 public:
  // The keymap in XKB's text format, as the compositor sends it to clients;
  // nullptr when it does not compile.
  static std::unique_ptr<KwinKeymap> from_text(const std::string& text);
  // A US layout on an evdev keyboard (KWin's default), for a compositor that
  // sent no keymap; nullptr without XKB data.
  static std::unique_ptr<KwinKeymap> us_default();
  KwinKeymap(const KwinKeymap&) = delete;
  KwinKeymap& operator=(const KwinKeymap&) = delete;

  // The layout KWin types with (current_layout.h); the first one until
  // set, and for an index the keymap does not have.
  void set_layout(std::uint32_t layout);

  // The evdev key code (XKB's less 8) of the first key that types `keysym`
  // on its first level in the layout.
  std::optional<std::uint32_t> evdev_code_for(std::uint32_t keysym) const;
  // How to type `keysym` in the layout at any level, the key with the
  // fewest modifiers first; nullopt when no combination of the layout's
  // Shift and level keys gives it.
  std::optional<KeyStroke> stroke_for(std::uint32_t keysym) const;

 private:
  explicit KwinKeymap(std::unique_ptr<XkbKeymap> keymap) : keymap_(std::move(keymap)) {}
  std::optional<KeyStroke> stroke_at(std::uint32_t keycode, std::uint32_t level,
                                     std::uint32_t keysym) const;
  // Whether pressing `modifiers` then `keycode` gives `keysym`.
  bool types(const std::vector<std::uint32_t>& modifiers, std::uint32_t keycode,
             std::uint32_t keysym) const;

  xkb_keymap* keymap() const { return keymap_->get(); }

  std::unique_ptr<XkbKeymap> keymap_;
  std::uint32_t layout_ = 0;
};

}  // namespace tapdeck
