/*
 * Looks keysyms up in one layout of a compiled XKB keymap and answers in evdev key codes.
 * evdev_code_for scans the first level alone; stroke_for goes through the levels and hands each
 * matching key to stroke_at, which searches for the level keys to hold and has types confirm the
 * result by simulating the presses. The lookups share the layout index that set_layout stores, so
 * a code or stroke found before a layout change may be wrong after it.
 */
#include "kwin/kwin_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tapdeck {
namespace {

// XKB key codes are evdev codes plus 8: KEY_A is 30 in evdev and 38 in XKB. It is added on calls
// into libxkbcommon and taken off in results.
constexpr std::uint32_t kEvdevOffset = 8;
// The keys that select a level: Shift, AltGr (level three), level five.
constexpr std::array<xkb_keysym_t, 3> kLevelKeysyms = {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift,
                                                       XKB_KEY_ISO_Level5_Shift};
// Room for the masks of one level; libxkbcommon stores no more than this, so further masks are not
// tried.
constexpr std::size_t kMaxMasks = 8;

struct StateUnref {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

}  // namespace

std::unique_ptr<KwinKeymap> KwinKeymap::from_text(const std::string& text) {
  std::unique_ptr<XkbKeymap> keymap = XkbKeymap::from_text(text);
  // The constructor is private, which rules out std::make_unique.
  return keymap ? std::unique_ptr<KwinKeymap>(new KwinKeymap(std::move(keymap))) : nullptr;
}

std::unique_ptr<KwinKeymap> KwinKeymap::us_default() {
  std::unique_ptr<XkbKeymap> keymap = XkbKeymap::us_default();
  return keymap ? std::unique_ptr<KwinKeymap>(new KwinKeymap(std::move(keymap))) : nullptr;
}

void KwinKeymap::set_layout(std::uint32_t layout) {
  layout_ = layout < xkb_keymap_num_layouts(keymap()) ? layout : 0;
}

std::optional<std::uint32_t> KwinKeymap::evdev_code_for(std::uint32_t keysym) const {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap());
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap()); code <= last; ++code) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap(), code, layout_, 0, &syms);
    for (int i = 0; i < count; ++i) {
      // Codes below the offset have no evdev counterpart, and the unsigned subtraction would wrap
      // around.
      if (syms[i] == keysym && code >= kEvdevOffset) return code - kEvdevOffset;
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> KwinKeymap::stroke_for(std::uint32_t keysym) const {
  const xkb_keycode_t first = xkb_keymap_min_keycode(keymap());
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap());
  // Grows while level 0 is scanned, since that pass visits each key; later passes then run up to
  // the highest level found. With levels in the outer loop, a key that gives the symbol unshifted
  // wins over a lower key code that needs modifiers.
  xkb_level_index_t most_levels = 1;
  for (xkb_level_index_t level = 0; level < most_levels; ++level) {
    for (xkb_keycode_t code = std::max<xkb_keycode_t>(first, kEvdevOffset); code <= last; ++code) {
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap(), code, layout_);
      most_levels = std::max(most_levels, levels);
      if (level >= levels) continue;
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap(), code, layout_, level, &syms);
      // A level of several symbols types them all.
      if (count != 1 || syms[0] != keysym) continue;
      // When no set of level keys reaches this key's level, the search goes on with the next key.
      if (auto stroke = stroke_at(code - kEvdevOffset, level, keysym)) return stroke;
    }
  }
  return std::nullopt;
}

// The level's modifier masks, each tried as a set of level keys whose
// presses give exactly that mask.
std::optional<KeyStroke> KwinKeymap::stroke_at(std::uint32_t keycode, std::uint32_t level,
                                               std::uint32_t keysym) const {
  std::array<xkb_mod_mask_t, kMaxMasks> masks{};
  const std::size_t mask_count = xkb_keymap_key_get_mods_for_level(
      keymap(), keycode + kEvdevOffset, layout_, level, masks.data(), masks.size());
  std::vector<std::pair<std::uint32_t, xkb_mod_mask_t>> level_keys;  // code, what it sets
  for (xkb_keysym_t level_keysym : kLevelKeysyms) {
    const std::optional<std::uint32_t> code = evdev_code_for(level_keysym);
    if (!code) continue;
    // Each level key is pressed in a fresh state, so the mask read back is that key's alone.
    std::unique_ptr<xkb_state, StateUnref> pressed(xkb_state_new(keymap()));
    if (!pressed) return std::nullopt;
    // The last argument is the locked layout; without it the state would stay in the first layout.
    xkb_state_update_mask(pressed.get(), 0, 0, 0, 0, 0, layout_);
    xkb_state_update_key(pressed.get(), *code + kEvdevOffset, XKB_KEY_DOWN);
    level_keys.emplace_back(*code,
                            xkb_state_serialize_mods(pressed.get(), XKB_STATE_MODS_EFFECTIVE));
  }
  for (std::size_t m = 0; m != mask_count; ++m) {
    // Each bit of `subset` stands for one entry of level_keys. With Shift and AltGr as the first
    // two, 0 holds nothing, 1 Shift, 2 AltGr and 3 both, which is how the German em dash gets
    // {Shift, AltGr}.
    for (unsigned subset = 0; subset != (1u << level_keys.size()); ++subset) {
      KeyStroke stroke{.modifiers = {}, .code = keycode};
      xkb_mod_mask_t mask = 0;
      for (std::size_t k = 0; k != level_keys.size(); ++k) {
        if ((subset & (1u << k)) == 0) continue;
        stroke.modifiers.push_back(level_keys[k].first);
        mask |= level_keys[k].second;
      }
      // The mask joins what the keys set one at a time; types presses them together in order and
      // checks the symbol that really comes out.
      if (mask == masks[m] && types(stroke.modifiers, keycode, keysym)) return stroke;
    }
  }
  return std::nullopt;
}

bool KwinKeymap::types(const std::vector<std::uint32_t>& modifiers, std::uint32_t keycode,
                       std::uint32_t keysym) const {
  std::unique_ptr<xkb_state, StateUnref> state(xkb_state_new(keymap()));
  if (!state) return false;
  xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout_);
  for (std::uint32_t modifier : modifiers) {
    xkb_state_update_key(state.get(), modifier + kEvdevOffset, XKB_KEY_DOWN);
  }
  // Gives NoSymbol when the key yields several symbols, so such a key does not match an ordinary
  // keysym.
  return xkb_state_key_get_one_sym(state.get(), keycode + kEvdevOffset) == keysym;
}

}  // namespace tapdeck
