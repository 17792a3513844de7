#pragma once

// The keymap that tapdeck's virtual keyboard carries: a US layout on an
// evdev keyboard, compiled by xkbcommon. Keys of the key table are found in
// it by keysym, as on X11; unlike a desktop's X keymap it has every key of
// the table (F13 to F20 included), so no key code needs to be lent. A text
// to type adds its characters that a US keyboard lacks, each on a key of its
// own that the US layout leaves without symbols.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tapdeck {

class XkbUsKeymap {
 public:
  // nullptr when xkbcommon cannot compile the keymap (no XKB data installed).
  static std::unique_ptr<XkbUsKeymap> create();
  // The US keymap with a key for each of `keysyms` that it cannot type (on
  // its first level or with Shift), while free keys last: the media keys
  // give theirs up, which leaves 121 X key codes. The keysyms past the last
  // free key are left out; nullptr as create().
  static std::unique_ptr<XkbUsKeymap> create_with(const std::vector<std::uint32_t>& keysyms);

  // Where a key is typed: its evdev key code, and whether Shift goes with it.
  struct KeyPlace {
    std::uint32_t evdev_code = 0;
    bool shifted = false;
  };
  // The first key that types `keysym` on its first level, else on the level
  // that Shift selects; nothing when no key does.
  std::optional<KeyPlace> place_of(std::uint32_t keysym) const;
  ~XkbUsKeymap();
  XkbUsKeymap(const XkbUsKeymap&) = delete;
  XkbUsKeymap& operator=(const XkbUsKeymap&) = delete;

  // The keymap in the text format of XKB (what the compositor loads).
  const std::string& text() const { return text_; }
  // The evdev key code (the XKB key code less 8) of the first key that
  // types `keysym` on its first level; nothing when no key does.
  std::optional<std::uint32_t> evdev_code_for(std::uint32_t keysym) const;

  // The modifier state that a keyboard with this keymap is in after a key
  // went down or up: the compositor takes it from the client, not from the
  // keys. While a Super key is down the Super virtual modifier is depressed
  // with the Mod4 it maps to: xkbcommon's key handling keeps only Mod4, and
  // GTK 4.8 reads Super from the virtual modifier's own bit alone, which the
  // compositor passes on to its clients as we set it.
  struct Modifiers {
    std::uint32_t depressed = 0, latched = 0, locked = 0, group = 0;
  };
  Modifiers update_key(std::uint32_t evdev_code, bool pressed);

 private:
  XkbUsKeymap(xkb_context* context, xkb_keymap* keymap, xkb_state* state, std::string text);
  static std::unique_ptr<XkbUsKeymap> adopt(xkb_context* context, xkb_keymap* keymap);
  std::optional<std::uint32_t> code_on_level(std::uint32_t keysym, std::uint32_t level) const;
  bool selected_by_shift(std::uint32_t code, std::uint32_t level) const;

  xkb_context* context_;
  xkb_keymap* keymap_;
  xkb_state* state_;
  std::string text_;
  std::uint32_t super_mask_ = 0;
  std::uint32_t shift_mask_ = 0;
  std::set<std::uint32_t> super_keys_down_;
};

}  // namespace tapdeck
