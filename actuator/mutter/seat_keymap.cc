#include "mutter/seat_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <optional>

namespace tapdeck::mutter {
namespace {

struct StateUnref {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

struct Found {
  xkb_keycode_t keycode;
  xkb_level_index_t level;
};

// mutter's search: keys in order up to (not including) the last one, each
// key's levels in order, the first match wins.
std::optional<Found> first_key(xkb_keymap* keymap, xkb_keysym_t keysym, xkb_layout_index_t layout) {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code < last; ++code) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
      for (int i = 0; i < count; ++i) {
        if (syms[i] == keysym) return Found{code, level};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<SeatKeymap> SeatKeymap::from_text(const std::string& text) {
  std::unique_ptr<XkbKeymap> keymap = XkbKeymap::from_text(text);
  return keymap ? std::unique_ptr<SeatKeymap>(new SeatKeymap(std::move(keymap))) : nullptr;
}

std::unique_ptr<SeatKeymap> SeatKeymap::us_default() {
  std::unique_ptr<XkbKeymap> keymap = XkbKeymap::us_default();
  return keymap ? std::unique_ptr<SeatKeymap>(new SeatKeymap(std::move(keymap))) : nullptr;
}

bool SeatKeymap::types(std::uint32_t keysym) const {
  return xkb_keymap_num_layouts(keymap()) != 0 && types_in_layout(keysym, 0);
}

// What mutter presses, played on a state of the keymap: the level's key
// (found by the same search), then the key; the keysym that gives counts.
bool SeatKeymap::types_in_layout(std::uint32_t keysym, std::uint32_t layout) const {
  const std::optional<Found> key = first_key(keymap(), keysym, layout);
  if (!key) return false;
  std::unique_ptr<xkb_state, StateUnref> state(xkb_state_new(keymap()));
  if (!state) return false;
  xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
  if (key->level == 1 || key->level == 2) {
    const xkb_keysym_t level_keysym = key->level == 1 ? XKB_KEY_Shift_L : XKB_KEY_ISO_Level3_Shift;
    const std::optional<Found> level_key = first_key(keymap(), level_keysym, layout);
    if (!level_key) return false;
    xkb_state_update_key(state.get(), level_key->keycode, XKB_KEY_DOWN);
  }
  return xkb_state_key_get_one_sym(state.get(), key->keycode) == keysym;
}

}  // namespace tapdeck::mutter
